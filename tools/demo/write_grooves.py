#!/usr/bin/env python3
"""Write the MIDI files that exercise Quintarelo end to end.

  demo   a few bars of groove that use all twelve drums (the committed demo-groove.mid)
  dense  a long, dense file for speed measurements: every drum on every sixteenth

Usage:
  python3 tools/demo/write_grooves.py demo [OUT.mid]
  python3 tools/demo/write_grooves.py dense OUT.mid [--seconds 60] [--bpm 144]

Both are format 1 files: a tempo track and one drum track on MIDI channel 10. Quintarelo picks the
drum by pitch class, so the notes here are 36 to 47, one octave, one note per drum. Nothing random
happens: the same arguments write the same bytes. "dense" prints how many voices sound on average,
from the lengths of the WAV files in resources/ played one frame per output frame.
"""

import argparse
import struct
import sys
import wave
from pathlib import Path

sys.dont_write_bytecode = True    # keep tools/samples free of __pycache__
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "samples"))
from kit_manifest import REPO, read_kit  # noqa: E402

DEFAULT_DEMO = Path(__file__).resolve().parent / "demo-groove.mid"

PPQ = 480
SIXTEENTH = PPQ // 4
CHANNEL = 9  # MIDI channel 10, counted from 0

# Drum -> the note of its slot's pitch class in the octave from 36, with the resource file it plays.
DRUMS = {s.drum: (36 + s.slot, s.file) for s in read_kit()}


def variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def track_chunk(events):
    """events: (tick, order, bytes); sorted by tick, then order, then as given."""
    data = bytearray()
    now = 0
    for tick, _, message in sorted(events, key=lambda e: (e[0], e[1])):
        data += variable_length(tick - now) + message
        now = tick
    data += variable_length(0) + b"\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + bytes(data)


def write_file(path, bpm, hits, end_tick, name):
    """hits: (tick, drum, velocity). Writes a tempo track and a drum track."""
    tempo = round(60_000_000 / bpm)
    tempo_track = [
        (0, 0, b"\xff\x03" + variable_length(len(name)) + name.encode()),
        (0, 1, b"\xff\x51\x03" + tempo.to_bytes(3, "big")),
        (0, 2, b"\xff\x58\x04\x04\x02\x18\x08"),
        (end_tick, 3, b"\xff\x01\x03end"),
    ]
    drum_track = [(0, 0, b"\xff\x03\x05drums")]
    for tick, drum, velocity in hits:
        note = DRUMS[drum][0]
        drum_track.append((tick, 2, bytes([0x90 | CHANNEL, note, velocity])))
        drum_track.append((tick + SIXTEENTH // 2, 1, bytes([0x80 | CHANNEL, note, 0])))
    drum_track.append((end_tick, 3, b"\xff\x01\x03end"))

    header = b"MThd" + struct.pack(">IHHH", 6, 1, 2, PPQ)
    Path(path).write_bytes(header + track_chunk(tempo_track) + track_chunk(drum_track))


def demo_hits():
    """Four bars at 104 bpm and a closing crash: hi-hat, then ride, then a tom fill."""
    hits = []
    bar = 16 * SIXTEENTH

    def at(bar_index, sixteenth, drum, velocity):
        hits.append((bar_index * bar + sixteenth * SIXTEENTH, drum, velocity))

    for b in range(4):
        for s in (0, 6, 8) if b < 3 else (0,):
            at(b, s, "bass", 110)
        if b < 3:
            at(b, 4, "snare", 105)
            at(b, 12, "snare", 112)

    at(0, 0, "crash", 120)
    for b in (0, 1):
        for s in range(0, 16, 2):
            if (b, s) != (1, 14):
                at(b, s, "hihat", 96 if s % 4 == 0 else 64)
        at(b, 14 if b == 1 else 15, "hihat-open" if b == 1 else "hihat", 90 if b == 1 else 50)

    for s in range(0, 16, 4):
        at(2, s, "ride", 92)
        at(2, s + 2, "ride", 60)
    at(2, 4, "hihat-foot", 80)
    at(2, 12, "hihat-foot", 80)
    at(2, 10, "side-stick", 70)
    at(2, 12, "clap", 100)

    at(3, 0, "hihat", 90)
    at(3, 2, "hihat", 60)
    at(3, 4, "snare", 110)
    at(3, 6, "side-stick", 60)
    at(3, 7, "snare", 70)
    for s, drum in enumerate(["tom1", "tom1", "tom2", "tom2", "floor-tom", "floor-tom", "snare", "snare"], start=8):
        at(3, s, drum, 100 + (s % 2) * 15)

    at(4, 0, "crash", 112)
    at(4, 0, "bass", 108)
    at(4, 0, "clap", 90)
    return hits, 4 * bar + PPQ


def dense_hits(seconds, bpm):
    """Every drum on every sixteenth for the given time, velocities in a fixed, uneven pattern."""
    sixteenths = round(seconds * bpm / 60 * 4)
    hits = []
    for s in range(sixteenths):
        for index, drum in enumerate(DRUMS):
            velocity = 24 + (s * 37 + index * 53) % 40
            hits.append((s * SIXTEENTH, drum, velocity))
    return hits, sixteenths * SIXTEENTH


def average_voices(hits, bpm, end_tick, rate=44100):
    """Voices sounding on average until end_tick, with the kit's frame counts at `rate`."""
    lengths = {}
    for drum, (_, file_name) in DRUMS.items():
        with wave.open(str(REPO / "resources" / file_name)) as w:
            lengths[drum] = w.getnframes()

    frames_per_tick = rate * 60 / bpm / PPQ
    end = end_tick * frames_per_tick
    sounding = sum(min(lengths[drum], end - tick * frames_per_tick) for tick, drum, _ in hits)
    return sounding / end


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("kind", choices=["demo", "dense"])
    parser.add_argument("out", nargs="?", type=Path)
    parser.add_argument("--seconds", type=float, default=60.0, help="length of the dense file (default 60)")
    parser.add_argument("--bpm", type=float, default=144.0, help="tempo of the dense file (default 144)")
    args = parser.parse_args()

    if args.kind == "demo":
        out = args.out or DEFAULT_DEMO
        hits, end = demo_hits()
        write_file(out, 104, hits, end, "Quintarelo demo groove")
        print(f"{out}: {len(hits)} hits on {len({d for _, d, _ in hits})} drums")
        return 0

    if args.out is None:
        parser.error("dense needs OUT.mid")
    hits, end = dense_hits(args.seconds, args.bpm)
    if not hits:
        parser.error(f"{args.seconds:g} s at {args.bpm:g} bpm is not one sixteenth: a dense file needs at least one")
    write_file(args.out, args.bpm, hits, end, "Quintarelo dense test")
    print(f"{args.out}: {len(hits)} hits, {args.seconds:g} s at {args.bpm:g} bpm, "
          f"{average_voices(hits, args.bpm, end):.1f} voices sounding on average at 44100 Hz")
    return 0


if __name__ == "__main__":
    sys.exit(main())
