"""What the Python module's tests share: the built renderer and bundles (from the environment that
ctest gives them), a program run of quintarelo-render with the module's options, its WAV files
decoded by soundfile, Standard MIDI Files written byte by byte, and the kit's manifest."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

import numpy
import soundfile

SOURCE = Path(os.environ["QUINTARELO_SOURCE"])
RENDERER = os.environ["QUINTARELO_RENDERER"]
BUNDLE = os.environ["QUINTARELO_BUNDLE"]
CLICK_TRAIN = os.environ["QUINTARELO_CLICK_TRAIN_BUNDLE"]
EVENT_RECORDER = os.environ["QUINTARELO_EVENT_RECORDER_BUNDLE"]
EFFECT_ONLY = os.environ["QUINTARELO_EFFECT_ONLY_BUNDLE"]
SCENARIO_WRITER = os.environ["QUINTARELO_SCENARIO_WRITER"]
DEMO = SOURCE / "tools" / "demo" / "demo-groove.mid"

sys.dont_write_bytecode = True
sys.path[:0] = [str(SOURCE / "tools" / "samples"), str(SOURCE / "tools" / "demo")]
from kit_manifest import read_kit  # noqa: E402
from write_grooves import variable_length  # noqa: E402

KIT = read_kit(SOURCE / "resources" / "kit-manifest.txt")

# Each keyword of quintarelo.render and the program's option that means the same.
PROGRAM_OPTIONS = {"sample_rate": "--rate", "block": "--block", "fixed_blocks": "--fixed-blocks", "tail": "--tail",
                   "gain_db": "--gain", "map": "--map", "plugin": "--plugin"}


def program_options(**options):
    """The command line's options for the module's keywords."""
    arguments = []
    for keyword, value in options.items():
        if value is True:
            arguments.append(PROGRAM_OPTIONS[keyword])
        elif value is not None and value is not False:
            arguments += [PROGRAM_OPTIONS[keyword], str(value)]
    return arguments


def run_program(*arguments, check=True):
    result = subprocess.run([RENDERER, "--quiet", "--bits", "32", *map(str, arguments)], capture_output=True, text=True)
    if check and result.returncode != 0:
        raise AssertionError(f"quintarelo-render {' '.join(map(str, arguments))} failed: {result.stderr}")
    return result


def read_wav(path):
    """A WAV file's samples as the module returns them: float32, channels first."""
    samples, _ = soundfile.read(str(path), dtype="float32", always_2d=True)
    return numpy.ascontiguousarray(samples.T)


def program_render(midi, folder, **options):
    """What quintarelo-render --bits 32 makes of the file with the module's options."""
    output = Path(folder) / "program.wav"
    run_program("--force", *program_options(**options), midi, output)
    return read_wav(output)


def run_python(script, timeout=60, **environment):
    """A fresh Python, this one, running the script with the variables added to the environment;
    an AssertionError where it still runs after timeout seconds."""
    try:
        return subprocess.run([sys.executable, "-c", textwrap.dedent(script)], capture_output=True, text=True, timeout=timeout,
                              env=dict(os.environ, **environment))
    except subprocess.TimeoutExpired:
        raise AssertionError(f"a Python was still running after {timeout} s:\n{textwrap.dedent(script)}") from None


class Scratch:
    """A temporary folder for a test class, removed with what it holds."""

    def __init__(self):
        self.folder = tempfile.TemporaryDirectory(prefix="quintarelo-python-test-")
        self.path = Path(self.folder.name)

    def close(self):
        self.folder.cleanup()

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()


def note_on(channel, key, velocity):
    return bytes([0x90 | (channel - 1), key, velocity])


def tempo(microseconds_per_quarter_note):
    return b"\xff\x51\x03" + microseconds_per_quarter_note.to_bytes(3, "big")


def midi_file(tracks, division, file_format=1):
    """A Standard MIDI File of the tracks, each a list of (tick, event bytes) in tick order, with
    an end of track after its last event. division is ticks per quarter note, or (frames per
    second, ticks per frame) for an SMPTE division."""
    if isinstance(division, tuple):
        frames_per_second, ticks_per_frame = division
        division_bytes = bytes([(-frames_per_second) & 0xff, ticks_per_frame])
    else:
        division_bytes = division.to_bytes(2, "big")
    chunks = [b"MThd" + (6).to_bytes(4, "big") + file_format.to_bytes(2, "big") + len(tracks).to_bytes(2, "big") + division_bytes]
    for events in tracks:
        data, last = bytearray(), 0
        for tick, event in events:
            data += variable_length(tick - last) + event
            last = tick
        data += b"\x00\xff\x2f\x00"
        chunks.append(b"MTrk" + len(data).to_bytes(4, "big") + bytes(data))
    return b"".join(chunks)


class ScratchTestCase(unittest.TestCase):
    """Tests that share a temporary folder, self.scratch."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = Scratch()

    @classmethod
    def tearDownClass(cls):
        cls.scratch.close()
