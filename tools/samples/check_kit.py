#!/usr/bin/env python3
"""Check the rendered kit in resources/: exact WAV layout, peak level, silent
last frame, how long each hit rings, and that the toms fall in pitch.

Usage: python3 tools/samples/check_kit.py [DIR]
"""

import math
import struct
import sys
from array import array
from pathlib import Path

sys.dont_write_bytecode = True    # keep tools/samples free of __pycache__
from render_kit import KIT, REPO, INFO_NAMES  # noqa: E402

AUDIBLE_DB = -60.0       # "audible" here means within 60 dB of the peak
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


def audible_seconds(pcm, rate, peak):
    floor = peak * 10 ** (AUDIBLE_DB / 20)
    last = max(i for i, v in enumerate(pcm) if abs(v) >= floor)
    return (last // 2) / rate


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
    pitch = {}
    for stem, key, rate, frames in KIT:
        pcm = check_layout(stem, rate, frames, (folder / f"{stem}.wav").read_bytes())
        peak = max(abs(v) for v in pcm)
        db = 20 * math.log10(peak / 32768)
        assert -4.0 <= db <= -2.0, f"{stem}: peak {db:.2f} dBFS"
        assert pcm[-1] == 0 and pcm[-2] == 0, f"{stem}: last frame not silent"
        line = (f"{stem:12s} key {key}  {rate} Hz  {frames:6d} frames  "
                f"peak {db:6.2f} dBFS  audible {audible_seconds(pcm, rate, peak):.2f}s "
                f"of {frames / rate:.2f}s")
        if stem in TOMS:
            pitch[stem] = fundamental(pcm, rate)
            line += f"  f0 ~{pitch[stem]} Hz"
        print(line)
    assert pitch["tom1"] > pitch["tom2"] > pitch["floor-tom"], f"tom pitches {pitch}"
    print("all checks passed")


if __name__ == "__main__":
    main()
