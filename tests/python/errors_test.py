#!/usr/bin/env python3
"""quintarelo's errors are Python's own: a file that is no MIDI file, or that the program refuses,
is a ValueError with the program's own line; a file or bundle that is not there is a
FileNotFoundError, a folder an IsADirectoryError; a bad option is a ValueError or a TypeError. And
nothing is printed, whatever happens."""

import math
import unittest

import quintarelo
from support import BUNDLE, DEMO, EFFECT_ONLY, ScratchTestCase, midi_file, note_on, run_program, run_python, tempo

# Files the program refuses, each with one line.
REFUSED = {
    "too short for a header": b"MThd",
    "not a MIDI file at all": b"RIFF\x24\x00\x00\x00WAVEfmt ",
    "format 2": midi_file([[(0, note_on(10, 36, 100))]], 96, file_format=2),
    "a tempo change of two data bytes": midi_file([[(0, b"\xff\x51\x02\x07\xa1"), (1, note_on(10, 36, 100))]], 96),
    "a data byte with no status byte before it": midi_file([[(0, b"\x40\x40")]], 96),
    "events past 24 hours": midi_file([[(0, tempo(0xffffff)), (6000, note_on(10, 36, 100))]], 1),
}

# Options out of the program's ranges, or of the wrong type, and what each raises.
BAD_OPTIONS = [
    (dict(sample_rate=7999), ValueError, "sample_rate 7999 is out of range (8000 to 384000)"),
    (dict(sample_rate=384001), ValueError, "sample_rate 384001 is out of range"),
    (dict(sample_rate=44100.0), TypeError, "incompatible function arguments"),
    (dict(sample_rate="44100"), TypeError, "incompatible function arguments"),
    (dict(block=0), ValueError, "block 0 is out of range (1 to 16384)"),
    (dict(block=16385), ValueError, "block 16385 is out of range"),
    (dict(tail=-0.5), ValueError, "tail -0.5 is out of range (0 to 600)"),
    (dict(tail=math.nan), ValueError, "tail nan is out of range"),
    (dict(tail=600.5), ValueError, "tail 600.5 is out of range"),
    (dict(gain_db=60.5), ValueError, "gain_db 60.5 is out of range (-60 to 60)"),
    (dict(gain_db=math.inf), ValueError, "gain_db inf is out of range"),
    (dict(map="xg"), ValueError, 'map is None or "gm", not "xg"'),
    (dict(map=10), TypeError, "incompatible function arguments"),
    (dict(plugin=42), TypeError, "expected str, bytes or os.PathLike object, not int"),
    (dict(volume=3), TypeError, "incompatible function arguments"),
]


class Errors(ScratchTestCase):
    def test_a_file_the_program_refuses_is_a_value_error_with_its_line(self):
        for name, contents in REFUSED.items():
            midi = self.scratch.path / "refused.mid"
            midi.write_bytes(contents)
            refusal = run_program(midi, self.scratch.path / "refused.wav", check=False)
            self.assertEqual(refusal.returncode, 1, name)
            line = refusal.stderr.removeprefix("quintarelo-render: ").rstrip("\n")
            for call in (quintarelo.render, quintarelo.onsets):
                with self.subTest(file=name, call=call.__name__):
                    with self.assertRaises(ValueError) as raised:
                        call(str(midi))
                    self.assertEqual(str(raised.exception), line)
                    # Given as bytes, the file is named so.
                    with self.assertRaises(ValueError) as raised:
                        call(contents)
                    self.assertEqual(str(raised.exception), line.replace(str(midi), "the bytes given"))

    def test_what_is_not_there_or_is_a_folder_is_the_systems_error(self):
        missing = self.scratch.path / "missing.mid"
        rows = [(quintarelo.render, (missing,), {}, FileNotFoundError, missing),
                (quintarelo.onsets, (missing,), {}, FileNotFoundError, missing),
                (quintarelo.render, (self.scratch.path,), {}, IsADirectoryError, self.scratch.path),
                (quintarelo.render, (DEMO,), dict(plugin=self.scratch.path / "Missing.vst3"), FileNotFoundError,
                 self.scratch.path / "Missing.vst3")]
        for call, arguments, options, error, path in rows:
            with self.subTest(call=call.__name__, error=error.__name__):
                with self.assertRaises(error) as raised:
                    call(*arguments, **options)
                self.assertEqual(raised.exception.filename, str(path))

    def test_a_bundle_the_program_refuses_is_a_value_error_with_its_line(self):
        for name, plugin in {"a folder that is no bundle": self.scratch.path, "a bundle without an instrument": EFFECT_ONLY}.items():
            with self.subTest(plugin=name):
                refusal = run_program("--plugin", plugin, DEMO, self.scratch.path / "x.wav", check=False)
                with self.assertRaises(ValueError) as raised:
                    quintarelo.render(DEMO, plugin=plugin)
                self.assertEqual(str(raised.exception), refusal.stderr.removeprefix("quintarelo-render: ").rstrip("\n"))

    def test_bad_options(self):
        onsets_takes = {"sample_rate", "map", "volume"}
        for options, error, said in BAD_OPTIONS:
            for call in (quintarelo.render, quintarelo.onsets):
                if call is quintarelo.onsets and not options.keys() <= onsets_takes:
                    continue
                with self.subTest(call=call.__name__, **{key: repr(value) for key, value in options.items()}):
                    with self.assertRaises(error) as raised:
                        call(DEMO, **options)
                    self.assertIn(said, str(raised.exception))

    def test_options_are_keywords_and_the_file_is_a_path_or_bytes(self):
        for call, arguments in ((quintarelo.render, (DEMO, 48000)), (quintarelo.onsets, (DEMO, 48000)), (quintarelo.render, (3.5,)),
                                (quintarelo.onsets, (None,))):
            with self.subTest(call=call.__name__, arguments=repr(arguments)):
                with self.assertRaises(TypeError):
                    call(*arguments)

    def test_nothing_is_printed(self):
        missing = self.scratch.path / "missing.mid"
        script = f"""
import quintarelo
quintarelo.render({str(DEMO)!r}); quintarelo.onsets({str(DEMO)!r}); quintarelo.render({str(DEMO)!r}, plugin={BUNDLE!r}, map="gm")
for call, arguments in ((quintarelo.render, (b"MThd",)), (quintarelo.onsets, ({str(missing)!r},)), (quintarelo.render, ({str(DEMO)!r}, 7))):
    try:
        call(*arguments)
    except (ValueError, OSError, TypeError):
        pass
"""
        ran = run_python(script)
        self.assertEqual(ran.returncode, 0, ran.stderr)
        self.assertEqual((ran.stdout, ran.stderr), ("", ""))


if __name__ == "__main__":
    unittest.main()
