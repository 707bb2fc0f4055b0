#!/usr/bin/env python3
"""quintarelo.onsets: every note-on that sounds, at the frame worked out here exactly from the ticks
and the tempo map with fractions, over crafted files with tempo changes and notes half-way between
two frames; where and what each note plays in render's output, held to the kit's recordings as
soundfile decodes them; and quintarelo-render's --onsets table, which must list the same, written
as safely as the audio."""

import csv
import math
import subprocess
import unittest
from fractions import Fraction

import numpy
import soundfile

import quintarelo
from support import EVENT_RECORDER, KIT, RENDERER, SOURCE, Scratch, ScratchTestCase, midi_file, note_on, run_program, run_python, tempo

FIELDS = ("frame", "seconds", "key", "channel", "velocity", "slot", "drum", "gain")

# (velocity × 1/127)² in 32-bit floats, written out rather than computed (as in the C++ tests'
# scenarios), for the velocities the files play.
GAINS = {1: 6.20001229e-05, 20: 0.0248000491, 64: 0.253952503, 80: 0.396800786, 90: 0.502201021, 100: 0.620001197, 127: 1.0}
VELOCITIES = list(GAINS)

# The General MIDI keys that play each slot's drum, as the manifest lists them.
SLOT_OF_KEY = {key: slot.slot for slot in KIT for key in (slot.key, *slot.kin)}


class Note:
    """A note-on of a track, or with running status only its two data bytes."""

    def __init__(self, tick, channel, key, velocity, running=False):
        self.tick, self.channel, self.key, self.velocity, self.running = tick, channel, key, velocity, running

    def event(self):
        return note_on(self.channel, self.key, self.velocity)[1 if self.running else 0:]


class Case:
    """A crafted file: its division and tracks of notes and other events (tick, bytes), tempo
    changes among them, and the rates it is read at."""

    def __init__(self, name, division, tracks, rates, ties_at=None):
        self.name, self.division, self.tracks, self.rates, self.ties_at = name, division, tracks, rates, ties_at

    def bytes(self):
        return midi_file([[(e.tick, e.event()) if isinstance(e, Note) else e for e in track] for track in self.tracks], self.division)

    def seconds(self, tick):
        """The tick's time, exactly: the tempo changes of every track in track order, the last of a
        tick holding; an SMPTE division counts its frames and ignores them (29 counts 30000/1001)."""
        if isinstance(self.division, tuple):
            frames_per_second, ticks_per_frame = self.division
            rate = Fraction(30000, 1001) if frames_per_second == 29 else Fraction(frames_per_second)
            return Fraction(tick) / (rate * ticks_per_frame)
        changes = sorted(((t, int.from_bytes(e[3:6], "big")) for track in self.tracks for t, e in
                          (x for x in track if not isinstance(x, Note)) if e[:2] == b"\xff\x51"), key=lambda c: c[0])
        elapsed, last, microseconds = Fraction(0), 0, 500000
        for change_tick, change in changes:
            if change_tick >= tick:
                break
            elapsed += (change_tick - last) * microseconds
            last, microseconds = change_tick, change
        return (elapsed + (tick - last) * microseconds) / (self.division * 1000000)

    def frame(self, tick, rate):
        return math.floor(self.seconds(tick) * rate + Fraction(1, 2))

    def expected(self, rate, note_map):
        """The rows onsets must give: note-ons with a velocity, by frame, then track, then place in
        the track; with the map, only channel 10's keys that the manifest gives a drum."""
        rows = []
        for track_index, track in enumerate(self.tracks):
            for place, event in enumerate(track):
                if not isinstance(event, Note) or event.velocity == 0:
                    continue
                if note_map == "gm" and (event.channel != 10 or event.key not in SLOT_OF_KEY):
                    continue
                slot = SLOT_OF_KEY[event.key] if note_map == "gm" else event.key % 12
                rows.append(((self.frame(event.tick, rate), track_index, place), event, slot))
        return [(order[0], event, slot) for order, event, slot in sorted(rows, key=lambda row: row[0])]


def notes_at(ticks, channel=10, keys=range(35, 82)):
    keys = list(keys)
    return [Note(tick, channel, keys[i % len(keys)], VELOCITIES[i % len(VELOCITIES)]) for i, tick in enumerate(ticks)]


CASES = [
    # 0.5 frame a tick at 8 kHz, then 1.5, then 0.625: every odd tick of the first two falls half-way.
    Case("ties after tempo changes", 16,
         [[(0, tempo(1000)), (33, tempo(3000)), (70, tempo(1250))],
          notes_at([0, 1, 3, 5, 32, 33, 34, 35, 37, 69, 70, 71, 73, 100, 1001])],
         rates=(8000, 44100, 96000), ties_at=8000),
    Case("two tempo changes on one tick, the last holding", 96,
         [[(0, tempo(500000)), (48, tempo(250000)), (48, tempo(400000))], notes_at([0, 47, 48, 49, 96, 200, 1000])],
         rates=(22050, 48000)),
    # Notes of two tracks on one frame, velocity 0 and running status between them, and events
    # that are no note-ons: note-offs, a controller, a program change.
    Case("tracks merged by frame, in track order on one", 480,
         [[(0, tempo(600000)), (960, tempo(300001))],
          [Note(0, 10, 36, 100), Note(0, 10, 38, 64, running=True), Note(240, 10, 42, 0, running=True), (240, b"\x89\x24\x40"),
           Note(480, 1, 60, 90), (480, b"\xb0\x07\x64"), (481, b"\xc0\x05"), Note(1920, 10, 49, 127), Note(1921, 10, 49, 1)],
          [Note(0, 10, 46, 80), Note(240, 2, 61, 20), Note(240, 2, 44, 127, running=True), Note(1920, 16, 47, 90)]],
         rates=(44100, 8000)),
    Case("SMPTE, 25 frames of 40 ticks, tempo ignored", (25, 40),
         [[(0, tempo(250000))], notes_at([0, 1, 3, 5, 15, 25, 39, 40, 41, 999, 5000])], rates=(44100, 8000), ties_at=44100),
    Case("SMPTE, 30 drop-frame of 4 ticks", (29, 4), [[], notes_at([0, 1, 2, 3, 4, 119, 120, 7193])], rates=(48000, 44100)),
    # Every key of channel 10 and some of channel 1: the map keeps only the keys of the kit's drums.
    Case("General MIDI keys, with and without the map", 96,
         [[], sorted(notes_at(range(0, 96 * 48, 96)) + notes_at(range(48, 96 * 20, 96), channel=1, keys=range(36, 56)), key=lambda n: n.tick)],
         rates=(44100,)),
]


class OnsetsFromTicksAndTempoMaps(ScratchTestCase):
    def assert_rows(self, onsets, expected, rate):
        self.assertEqual(onsets.dtype.names, FIELDS)
        self.assertEqual([int(f) for f in onsets["frame"]], [frame for frame, _, _ in expected])
        self.assertEqual(list(onsets["seconds"]), [frame / rate for frame, _, _ in expected])
        for field, value in (("key", lambda e, s: e.key), ("channel", lambda e, s: e.channel), ("velocity", lambda e, s: e.velocity),
                             ("slot", lambda e, s: s), ("drum", lambda e, s: KIT[s].drum),
                             ("gain", lambda e, s: numpy.float32(GAINS[e.velocity]))):
            self.assertEqual(list(onsets[field]), [value(event, slot) for _, event, slot in expected], field)

    def test_crafted_files_at_their_rates_with_and_without_the_map(self):
        for case in CASES:
            midi = case.bytes()
            for rate in case.rates:
                for note_map in (None, "gm"):
                    with self.subTest(case=case.name, rate=rate, map=note_map):
                        expected = case.expected(rate, note_map)
                        self.assertTrue(expected)
                        self.assert_rows(quintarelo.onsets(midi, sample_rate=rate, map=note_map), expected, rate)
            if case.ties_at:
                # The case shows the rounding of a tie: some of its notes fall half-way between frames.
                ties = [e for track in case.tracks for e in track if isinstance(e, Note) and (case.seconds(e.tick) * case.ties_at).denominator == 2]
                self.assertGreaterEqual(len(ties), 3, case.name)

    def test_the_programs_table_lists_the_same(self):
        for case in CASES:
            midi = self.scratch.path / "case.mid"
            midi.write_bytes(case.bytes())
            for note_map in (None, "gm"):
                with self.subTest(case=case.name, map=note_map):
                    table = self.scratch.path / "case.tsv"
                    rate = case.rates[0]
                    run_program("--force", "--tail", "0", "--rate", rate, *(["--map", "gm"] if note_map else []), "--onsets", table, midi,
                                self.scratch.path / "case.wav")
                    self.assert_table_holds(table, quintarelo.onsets(midi, sample_rate=rate, map=note_map))

    def assert_table_holds(self, table, onsets):
        with open(table, newline="") as lines:
            rows = list(csv.reader(lines, delimiter="\t"))
        self.assertEqual(tuple(rows[0]), FIELDS)
        self.assertEqual(len(rows) - 1, len(onsets))
        # Each number reads back as the value onsets gives.
        readers = (int, float, int, int, int, int, str, numpy.float32)
        for row, onset in zip(rows[1:], onsets):
            self.assertEqual([read(cell) for read, cell in zip(readers, row)], [onset[field] for field in FIELDS])

    def test_a_batch_lists_each_file_beside_its_audio(self):
        folder = self.scratch.path / "batch"
        folder.mkdir()
        inputs = []
        for index, case in enumerate(CASES[:3]):
            inputs.append(self.scratch.path / f"batch{index}.mid")
            inputs[-1].write_bytes(case.bytes())
        run_program("--tail", "0", "--out-dir", folder, "--onsets", *inputs)
        for midi in inputs:
            with self.subTest(file=midi.name):
                self.assertTrue((folder / (midi.stem + ".wav")).is_file())
                self.assert_table_holds(folder / (midi.stem + ".tsv"), quintarelo.onsets(midi))


class OnsetsAreWhereRenderPlaysEachNote(unittest.TestCase):
    """Notes far enough apart that each drum's recording plays alone, each on one of the twelve
    slots; a tick is a frame at 44.1 kHz, and the notes fall inside blocks."""

    GAP = 180000  # frames at 44.1 kHz, longer than the longest recording (the crash) at 22.05 kHz

    @classmethod
    def setUpClass(cls):
        cls.recordings = [numpy.ascontiguousarray(soundfile.read(str(SOURCE / "resources" / slot.file), dtype="float32", always_2d=True)[0].T)
                          for slot in KIT]

    def isolated_notes(self, keys):
        notes = [Note(i * self.GAP + 37 * i + 3, 10, key, VELOCITIES[i % len(VELOCITIES)]) for i, key in enumerate(keys)]
        return midi_file([[(0, tempo(10000))] + [(n.tick, n.event()) for n in notes]], 441)

    def assert_plays_recordings(self, rendered, onsets, start_of):
        self.assertEqual(len(onsets), 12)
        self.assertEqual(sorted(onsets["slot"]), list(range(12)))
        sounding_until = 0
        for onset in onsets:
            recording = self.recordings[onset["slot"]]
            start = start_of(int(onset["frame"]))
            self.assertEqual(onset["drum"], KIT[onset["slot"]].drum)
            # Silence up to the note, then the recording at the note's gain, the product rounded
            # once; the render ends where the last recording falls silent.
            self.assertFalse(numpy.any(rendered[:, sounding_until:start]), f"sound before {onset['drum']} at {start}")
            played, expected = rendered[:, start:start + recording.shape[1]], recording * onset["gain"]
            numpy.testing.assert_array_equal(played, expected[:, :played.shape[1]], onset["drum"])
            self.assertFalse(numpy.any(expected[:, played.shape[1]:]), f"{onset['drum']} cut short")
            sounding_until = start + recording.shape[1]

    def test_each_note_plays_its_drum_at_its_gain_from_its_frame(self):
        rows = {None: range(36, 48), "gm": [slot.kin[-1] if slot.kin else slot.key for slot in KIT]}
        for note_map, keys in rows.items():
            midi = self.isolated_notes(keys)
            for rate in (44100, 22050):
                with self.subTest(map=note_map, rate=rate):
                    onsets = quintarelo.onsets(midi, sample_rate=rate, map=note_map)
                    self.assert_plays_recordings(quintarelo.render(midi, sample_rate=rate, map=note_map), onsets, lambda frame: frame)

    def test_in_fixed_blocks_a_note_plays_from_its_blocks_first_frame(self):
        midi = self.isolated_notes(range(36, 48))
        for block in (512, 300):
            with self.subTest(block=block):
                onsets = quintarelo.onsets(midi)
                self.assertTrue(any(onset["frame"] % block for onset in onsets))
                rendered = quintarelo.render(midi, fixed_blocks=True, block=block)
                self.assert_plays_recordings(rendered, onsets, lambda frame: frame // block * block)


class OnsetsAreWhereAnotherInstrumentIsHandedEachNote(unittest.TestCase):
    def test_each_note_on_reaches_the_instrument_at_its_onsets_frame(self):
        # The event-recording fixture writes down each block's size and each event's offset in it.
        with Scratch() as scratch:
            midi, recording = scratch.path / "case.mid", scratch.path / "recording.txt"
            midi.write_bytes(CASES[2].bytes())
            ran = run_python(f"import quintarelo; quintarelo.render({str(midi)!r}, plugin={EVENT_RECORDER!r})",
                             QUINTARELO_EVENT_RECORDING=str(recording))
            self.assertEqual(ran.returncode, 0, ran.stderr)
            lines = [line.split() for line in recording.read_text().splitlines()]
            onsets = quintarelo.onsets(midi)
        # The render's instance is the bundle's second: the first is kept open with it.
        played, start, end = [], 0, 0
        for instance, call, *values in lines:
            if instance == "2" and call == "process":
                start, end = end, end + int(values[0])
            elif instance == "2" and call == "noteOn" and float(values[4]) > 0:
                offset, _, channel, pitch = map(int, values[:4])
                played.append((start + offset, channel + 1, pitch))
        self.assertEqual(played, [(int(o["frame"]), int(o["channel"]), int(o["key"])) for o in onsets])


class OnsetsTableWrittenAsSafelyAsTheAudio(unittest.TestCase):
    def setUp(self):
        self.scratch = Scratch()
        self.midi = self.scratch.path / "groove.mid"
        self.midi.write_bytes(CASES[0].bytes())
        self.table, self.audio = self.scratch.path / "groove.tsv", self.scratch.path / "groove.wav"

    def tearDown(self):
        self.scratch.close()

    def render(self, *options, table=None):
        return subprocess.run([RENDERER, "--tail", "0", *map(str, options), "--onsets", str(table or self.table), str(self.midi), str(self.audio)],
                              capture_output=True, text=True)

    def test_an_existing_table_is_kept_or_replaced_only_as_asked(self):
        self.table.write_text("another program's\n")
        refused = self.render()
        self.assertEqual(refused.returncode, 1)
        self.assertEqual(refused.stderr, f"quintarelo-render: {self.table}: already exists (--force replaces it)\n")
        self.assertEqual(self.table.read_text(), "another program's\n")
        self.assertFalse(self.audio.exists())

        self.assertEqual(self.render("--force").returncode, 0)
        listed = self.table.read_bytes()
        self.assertTrue(listed.startswith(b"frame\tseconds\t"))

        # A resume keeps a table that lists what this run would, and refuses one that does not.
        self.audio.unlink()
        kept = self.render("--skip-existing")
        self.assertEqual(kept.returncode, 0, kept.stderr)
        self.assertIn(f"{self.table}: exists, kept (--skip-existing)", kept.stdout)
        self.assertEqual(self.table.read_bytes(), listed)
        self.audio.unlink()
        other = self.render("--skip-existing", "--rate", "48000")
        self.assertEqual(other.returncode, 2)
        self.assertIn(f"{self.table}: holds other onsets than this run's", other.stderr)

    def test_names_that_no_table_may_take(self):
        rows = {"the input": (self.midi, "would replace the input"), "the audio": (self.audio, "is named for two outputs"),
                "a folder that is missing": (self.scratch.path / "missing" / "x.tsv", "missing")}
        for name, (table, said) in rows.items():
            with self.subTest(table=name):
                refused = self.render(table=table)
                self.assertNotEqual(refused.returncode, 0)
                self.assertIn(said, refused.stderr)
                self.assertFalse(self.audio.exists())

    def test_a_batch_takes_no_name_for_its_tables(self):
        refused = subprocess.run([RENDERER, "--out-dir", str(self.scratch.path), "--onsets", "x.tsv", str(self.midi)], capture_output=True, text=True)
        self.assertEqual(refused.returncode, 2)
        self.assertIn("--onsets takes no file name with --out-dir", refused.stderr)


if __name__ == "__main__":
    unittest.main()
