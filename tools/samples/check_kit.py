#!/usr/bin/env python3
"""Check the rendered kit in resources/: exact WAV layout, the balance between
the drums, the loudest peak, how every file ends, and that the toms fall in pitch.

Usage: python3 tools/samples/check_kit.py [DIR]
"""

import math
import struct
import sys
from array import array
from pathlib import Path

sys.dont_write_bytecode = True    # keep tools/samples free of __pycache__
from loudness import loudest_window  # noqa: E402
from render_kit import KIT, REPO, INFO_NAMES, fade_start  # noqa: E402

# The sound font's own balance: K-weighted loudness of the loudest 400 ms against the
# snare, every drum played at one velocity and left at the sound font's level.
BALANCE_DB = {
    "bass": -3.2, "share-stick": -3.3, "clap": +0.6,
    "tom1": -0.7, "tom2": -1.2, "floor-tom": +1.6,
    "hihat": -8.7, "hihat-foot": -8.2, "hihat-open": -7.5,
    "ride": -5.4, "crash": +3.6, "share-drum": 0.0,
}
BALANCE_TOLERANCE_DB = 2.0
LOUDEST_PEAK_RANGE_DBFS = (-3.0, -1.0)
END_SECONDS = 0.001      # over its last millisecond a file dies into its silent last frame
END_LSB = 2              # ... with no step larger than this
TOMS = ["tom1", "tom2", "floor-tom"]


def chunks(blob):
    """Yield (id, payload) for each top-level chunk after the WAVE tag."""
    pos = 12
    while pos < len(blob):
        cid, size = blob[pos:pos + 4], struct.unpack_from("<I", blob, pos + 4)[0]
        yield cid, blob[pos + 8:pos + 8 + size]
        pos += 8 + size + size % 2


def check_layout(stem, rate, frames, blob):
    assert blob[:4] == b"RIFF" and blob[8:12] == b"WAVE", "not RIFF/WAVE"
    assert struct.unpack_from("<I", blob, 4)[0] == len(blob) - 8, "RIFF size"
    found = list(chunks(blob))
    ids = [cid for cid, _ in found]
    want = [b"fmt ", b"LIST", b"data"] if stem in INFO_NAMES else [b"fmt ", b"data"]
    assert ids == want, f"chunk order {ids}"
    fmt = struct.unpack("<HHIIHH", found[0][1])
    assert fmt == (1, 2, rate, rate * 4, 4, 16), f"fmt {fmt}"
    if stem in INFO_NAMES:
        check_info(found[1][1], INFO_NAMES[stem])
    data = found[-1][1]
    assert len(data) == frames * 4, "data size"
    assert len(blob) == 44 + frames * 4 + (34 if stem in INFO_NAMES else 0), "file size"
    pcm = array("h")
    pcm.frombytes(data)
    if sys.byteorder == "big":
        pcm.byteswap()
    return pcm


def check_info(payload, name):
    assert len(payload) == 26 and payload[:4] == b"INFO", "LIST payload"
    assert payload[4:8] == b"INAM", "INAM id"
    size = struct.unpack_from("<I", payload, 8)[0]
    assert payload[12:12 + size] == name.encode() + b"\0", "INAM text"
    assert 12 + size + size % 2 == len(payload), "INAM size"


def decibels(ratio):
    return 20 * math.log10(ratio) if ratio > 0 else -math.inf


def fade_start_level(pcm, rate, frames, peak):
    """Peak of the 10 ms where the fade starts, in dB against the file's peak."""
    first = fade_start(frames)
    return decibels(max(abs(v) for v in pcm[2 * first:2 * (first + round(0.01 * rate))]) / peak)


def fundamental(pcm, rate):
    """Strongest 1 Hz bin from 40 to 400 Hz over the body of the hit (mono mix)."""
    step = 2                                         # 2:1 decimation is plenty below 400 Hz
    a, b = int(0.03 * rate), int(0.35 * rate)
    mono = [pcm[2 * i] + pcm[2 * i + 1] for i in range(a, b, step)]
    sr = rate / step

    def power(hz):
        w = 2 * math.pi * hz / sr
        c = sum(v * math.cos(w * i) for i, v in enumerate(mono))
        s = sum(v * math.sin(w * i) for i, v in enumerate(mono))
        return c * c + s * s

    return max(range(40, 401), key=power)


def main():
    folder = Path(sys.argv[1]) if len(sys.argv) > 1 else REPO / "resources"
    names = sorted(p.name for p in folder.glob("*.wav"))
    assert names == sorted(f"{k[0]}.wav" for k in KIT), f"unexpected files {names}"
    problems = []
    loudness, peaks, fades, pitch = {}, {}, {}, {}
    for stem, key, rate, frames in KIT:
        pcm = check_layout(stem, rate, frames, (folder / f"{stem}.wav").read_bytes())
        loudness[stem] = loudest_window([pcm[0::2], pcm[1::2]], rate) - decibels(32768)
        peak = max(abs(v) for v in pcm)
        peaks[stem] = decibels(peak / 32768)
        tail = pcm[-2 * round(END_SECONDS * rate):-2]
        if pcm[-2:] != array("h", [0, 0]) or max(abs(v) for v in tail) > END_LSB:
            problems.append(f"{stem}: ends on {list(pcm[-2:])} after up to "
                            f"{max(abs(v) for v in tail)} LSB in its last millisecond")
        fades[stem] = fade_start_level(pcm, rate, frames, peak)
        if stem in TOMS:
            pitch[stem] = fundamental(pcm, rate)
    print("drum         vs snare (sound font)     peak  fade starts (re peak)")
    for stem, *_ in KIT:
        against_snare = loudness[stem] - loudness["share-drum"]
        f0 = f"  f0 ~{pitch[stem]} Hz" if stem in pitch else ""
        print(f"{stem:12s} {against_snare:+5.1f} dB ({BALANCE_DB[stem]:+5.1f})  "
              f"{peaks[stem]:7.2f} dBFS  {fades[stem]:6.1f} dB{f0}")
        if abs(against_snare - BALANCE_DB[stem]) > BALANCE_TOLERANCE_DB:
            problems.append(f"{stem}: {against_snare:+.1f} dB against the snare, "
                            f"the sound font's balance is {BALANCE_DB[stem]:+.1f}")
    loudest = max(peaks, key=peaks.get)
    low, high = LOUDEST_PEAK_RANGE_DBFS
    print(f"loudest peak: {loudest} at {peaks[loudest]:.2f} dBFS")
    if not low <= peaks[loudest] <= high:
        problems.append(f"loudest peak {peaks[loudest]:.2f} dBFS ({loudest}), "
                        f"not within {low} to {high}")
    if not pitch["tom1"] > pitch["tom2"] > pitch["floor-tom"]:
        problems.append(f"tom pitches {pitch} do not fall tom1 > tom2 > floor tom")
    for problem in problems:
        print("FAIL " + problem)
    if problems:
        sys.exit(1)
    print("all checks passed")


if __name__ == "__main__":
    main()
