#!/usr/bin/env python3
"""Render Quintarelo's twelve embedded drum samples from the FluidR3 GM sound font.

Each drum is one note of the General MIDI percussion kit (channel 10,
bank 128 / program 0), rendered by fluidsynth to 32-bit float with reverb and
chorus off, then trimmed and faded. One gain for the whole kit keeps the sound
font's balance between the drums; each is written as 16-bit stereo WAV.
Nothing random happens anywhere, so the output is byte-identical run to run.

Usage: python3 tools/samples/render_kit.py [--soundfont SF2] [--out DIR]
"""

import argparse
import math
import shutil
import struct
import subprocess
import sys
import tempfile
from array import array
from pathlib import Path

sys.dont_write_bytecode = True    # keep tools/samples free of __pycache__
from kit_manifest import REPO, read_kit  # noqa: E402

DEFAULT_SOUNDFONT = Path("/usr/share/sounds/sf2/FluidR3_GM.sf2")

# How each drum of the kit's manifest is rendered, from the General MIDI key the manifest gives it:
# (sample rate, frames). The plug-in plays a sample of any length: the frame counts are the
# committed files' own, which check_kit.py holds them to, and the fades are placed by. The toms'
# keys are picked so pitch falls tom1 > tom2 > floor tom.
RENDERING = {
    "bass":       (44100, 14713),
    "clap":       (48000, 12041),
    "crash":      (44100, 80111),
    "floor-tom":  (44100, 22091),
    "hihat":      (44100, 14577),
    "hihat-foot": (44100, 13990),
    "hihat-open": (44100, 22052),
    "ride":       (44100, 40553),
    "snare":      (44100, 14701),
    "side-stick": (44100, 14799),
    "tom1":       (44100, 22125),
    "tom2":       (44100, 22038),
}

# (file stem, GM key, sample rate, frames) of each file, by file name.
KIT = sorted((Path(s.file).stem, s.key, *RENDERING[s.drum]) for s in read_kit())

# Only the crash carries a name tag; the plug-in's loader is expected to skip it.
INFO_NAMES = {"crash": "Crash cymbal"}

VELOCITY = 127           # the same for every drum; 127 opens the velocity filter fully
HOLD_SECONDS = 3.0       # note-off well after the longest sample ends, so no release is heard
FADE_FRACTION = 0.4      # the fixed lengths cut most drums still ringing: fade their last 40 %
FADE_DEPTH_DB = -60.0    # ... exponentially to this far below where the fade starts
LOUDEST_PEAK_DBFS = -2.0 # where the kit gain puts the loudest file's peak
FULL_SCALE = 32768.0


def fail(message):
    sys.exit("render_kit: " + message)


def check_tools(soundfont):
    if shutil.which("fluidsynth") is None:
        fail("fluidsynth not found; install the Debian package 'fluidsynth'")
    if not soundfont.is_file():
        fail(f"sound font {soundfont} not found; install the Debian package 'fluid-soundfont-gm'")


def vlq(n):
    """MIDI variable-length quantity."""
    out = [n & 0x7F]
    while n > 0x7F:
        n >>= 7
        out.append(0x80 | (n & 0x7F))
    return bytes(reversed(out))


def drum_midi(key):
    """A format-0 Standard MIDI File: one drum hit at time 0 on channel 10."""
    ppq = 480                     # at the default 120 bpm this is 960 ticks per second
    hold = int(HOLD_SECONDS * 2 * ppq)
    events = (vlq(0) + bytes([0xC9, 0])                 # program 0 "Standard" on the drum channel
              + vlq(0) + bytes([0x99, key, VELOCITY])   # note on
              + vlq(hold) + bytes([0x89, key, 0])       # note off
              + vlq(ppq) + b"\xff\x2f\x00")             # end of track, leaving room for the tail
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, ppq)
    return header + b"MTrk" + struct.pack(">I", len(events)) + events


def render(soundfont, key, rate, workdir):
    """Run fluidsynth and return the interleaved stereo float samples."""
    midi = workdir / f"key{key}.mid"
    raw = workdir / f"key{key}-{rate}.raw"
    midi.write_bytes(drum_midi(key))
    cmd = ["fluidsynth", "-n", "-i", "-q", "-R", "0", "-C", "0",
           "-O", "float", "-E", "little", "-T", "raw", "-r", str(rate),
           "-F", str(raw), str(soundfont), str(midi)]
    result = subprocess.run(cmd, capture_output=True, text=True)
    if result.returncode != 0 or not raw.is_file():
        fail(f"fluidsynth failed on key {key}:\n{result.stderr}")
    samples = array("f")
    samples.frombytes(raw.read_bytes())
    if sys.byteorder == "big":
        samples.byteswap()
    return list(samples)


def trim_leading_silence(samples):
    """Drop the exact-zero frames fluidsynth emits before the note starts
    (one 64-frame block plus the sample's first zero), so hits are not late."""
    start = 0
    while start < len(samples) and samples[start] == 0.0 and samples[start + 1] == 0.0:
        start += 2
    return samples[start:]


def fade_start(frames):
    """The first frame of the fade; the last frame is silent, so the fade ends one before it."""
    return frames - 1 - round(frames * FADE_FRACTION)


def fade_out(samples, frames):
    """A constant fall in decibels, which the ear hears as the drum dying away, down to
    FADE_DEPTH_DB at the last frame but one, then an exact zero frame."""
    first = fade_start(frames)
    span = frames - 1 - first
    for k in range(span):
        gain = 10 ** (FADE_DEPTH_DB / 20 * k / (span - 1))
        i = 2 * (first + k)
        samples[i] *= gain
        samples[i + 1] *= gain
    samples[-2:] = [0.0, 0.0]


def kit_gain(kit_samples):
    """The one gain for every drum and channel that puts the loudest peak at LOUDEST_PEAK_DBFS."""
    peak = max(max(abs(v) for v in samples) for samples in kit_samples)
    return FULL_SCALE * 10 ** (LOUDEST_PEAK_DBFS / 20) / peak


def to_int16(samples, gain):
    """Plain rounding: nothing random, so the files rebuild byte for byte."""
    return array("h", (math.floor(v * gain + 0.5) for v in samples))


def info_chunk(name):
    """LIST/INFO chunk with one INAM entry; odd sub-chunks get RIFF's pad byte."""
    text = name.encode("ascii") + b"\0"
    sub = b"INAM" + struct.pack("<I", len(text)) + text + b"\0" * (len(text) % 2)
    payload = b"INFO" + sub
    return b"LIST" + struct.pack("<I", len(payload)) + payload


def wav_bytes(pcm, rate, extra=b""):
    """Canonical 16-bit stereo RIFF/WAVE: fmt, optional extra chunk, data."""
    if sys.byteorder == "big":
        pcm = array("h", pcm)
        pcm.byteswap()
    data = pcm.tobytes()
    fmt = struct.pack("<HHIIHH", 1, 2, rate, rate * 4, 4, 16)
    body = (b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + extra
            + b"data" + struct.pack("<I", len(data)) + data)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def faded_drum(soundfont, entry, workdir):
    """One drum's float samples, cut to its length and faded out."""
    stem, key, rate, frames = entry
    samples = trim_leading_silence(render(soundfont, key, rate, workdir))
    if len(samples) < 2 * frames:
        fail(f"{stem}: render gave {len(samples) // 2} frames, need {frames}")
    samples = samples[:2 * frames]
    fade_out(samples, frames)
    return samples


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--soundfont", type=Path, default=DEFAULT_SOUNDFONT)
    parser.add_argument("--out", type=Path, default=REPO / "resources")
    args = parser.parse_args()
    check_tools(args.soundfont)
    args.out.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="render_kit-") as tmp:
        kit = [faded_drum(args.soundfont, entry, Path(tmp)) for entry in KIT]
    gain = kit_gain(kit)
    print(f"kit gain {20 * math.log10(gain / FULL_SCALE):+.2f} dB")
    for (stem, _, rate, _), samples in zip(KIT, kit):
        extra = info_chunk(INFO_NAMES[stem]) if stem in INFO_NAMES else b""
        path = args.out / f"{stem}.wav"
        path.write_bytes(wav_bytes(to_int16(samples, gain), rate, extra))
        print(f"wrote {path}")


if __name__ == "__main__":
    main()
