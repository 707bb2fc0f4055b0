#!/usr/bin/env python3
"""quintarelo.render against quintarelo-render's --bits 32 output, decoded by soundfile: sample for
sample over the shared MIDI scenarios (written as MIDI files by quintarelo_scenario_midi_files) and
the demo groove, at several rates, with and without map="gm" and fixed blocks; each other option
against the program's; and every form the file can be given in."""

import os
import subprocess
import unittest

import numpy

import quintarelo
from support import (BUNDLE, CLICK_TRAIN, DEMO, RENDERER, SCENARIO_WRITER, ScratchTestCase, program_options, program_render,
                     read_wav, run_program)

# Every rate with and without the General MIDI map, in blocks that end at events (the default)
# and in fixed blocks of an odd size.
GRID = [dict(sample_rate=rate, map=note_map, **blocks)
        for rate in (22050, 44100, 96000)
        for note_map in (None, "gm")
        for blocks in (dict(), dict(fixed_blocks=True, block=100))]


class RenderIsTheProgramsFloatOutput(ScratchTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.inputs = cls.scratch.path / "inputs"
        cls.inputs.mkdir()
        subprocess.run([SCENARIO_WRITER, str(cls.inputs)], check=True)
        (cls.inputs / "demo-groove.mid").write_bytes(DEMO.read_bytes())
        cls.files = sorted(cls.inputs.glob("*.mid"))

    def test_every_scenario_over_rates_maps_and_blocks(self):
        sounding = {None: 0, "gm": 0}
        for options in GRID:
            # One batch of the program for each set of options.
            folder = self.scratch.path / "-".join(f"{key}{value}" for key, value in options.items())
            folder.mkdir()
            run_program(*program_options(**options), "--out-dir", folder, *self.files)
            for midi in self.files:
                with self.subTest(file=midi.name, **options):
                    rendered = quintarelo.render(str(midi), **options)
                    expected = read_wav(folder / (midi.stem + ".wav"))
                    self.assertEqual(rendered.dtype, numpy.float32)
                    self.assertTrue(rendered.flags.c_contiguous)
                    self.assertEqual(rendered.shape, expected.shape)
                    numpy.testing.assert_array_equal(rendered, expected)
                    sounding[options["map"]] += bool(numpy.any(rendered))
        # Neither way is held only to silence.
        self.assertGreater(sounding[None], len(GRID))
        self.assertGreater(sounding["gm"], len(GRID) // 2)

    def test_each_option_means_what_the_programs_means(self):
        rows = [dict(tail=0.0), dict(tail=0.25), dict(gain_db=-6.5), dict(gain_db=12.0), dict(block=7),
                dict(fixed_blocks=True), dict(sample_rate=8000, tail=1.5, map="gm"), dict(plugin=BUNDLE),
                dict(plugin=CLICK_TRAIN), dict(plugin=CLICK_TRAIN, fixed_blocks=True, block=64)]
        for options in rows:
            with self.subTest(**options):
                numpy.testing.assert_array_equal(quintarelo.render(str(DEMO), **options), program_render(DEMO, self.scratch.path, **options))
        # Loud enough that floats beyond full scale come back as they are.
        self.assertGreater(numpy.abs(quintarelo.render(DEMO, gain_db=12.0)).max(), 1.0)

    def test_without_a_plugin_it_plays_the_build_trees_bundle(self):
        numpy.testing.assert_array_equal(quintarelo.render(DEMO), quintarelo.render(DEMO, plugin=BUNDLE))

    def test_the_file_as_a_path_of_any_kind_or_as_its_bytes(self):
        expected = quintarelo.render(str(DEMO))
        odd_name = self.scratch.path / os.fsdecode(b"caf\xe9 groove.mid")
        odd_name.write_bytes(DEMO.read_bytes())

        class Located:
            def __fspath__(self):
                return os.fsencode(DEMO)

        contents = DEMO.read_bytes()
        forms = {"pathlib.Path": DEMO, "os.PathLike giving bytes": Located(), "a name that is not UTF-8": odd_name,
                 "bytes": contents, "bytearray": bytearray(contents), "memoryview": memoryview(contents),
                 "an array of bytes": numpy.frombuffer(contents, dtype=numpy.uint8),
                 "every other byte of a buffer": memoryview(bytes(b for byte in contents for b in (byte, 0)))[::2]}
        for form, midi in forms.items():
            with self.subTest(form=form):
                numpy.testing.assert_array_equal(quintarelo.render(midi), expected)

    def test_its_version_is_the_programs(self):
        version = subprocess.run([RENDERER, "--version"], capture_output=True, text=True, check=True).stdout
        self.assertEqual(version.strip(), f"quintarelo-render {quintarelo.__version__}")


if __name__ == "__main__":
    unittest.main()
