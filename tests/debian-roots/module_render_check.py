"""Run by the system's Python 3 in a Debian root, where only NumPy is installed beside the module:
quintarelo.render of a MIDI file against the WAV file of floats that quintarelo-render --bits 32
wrote for it, read here without soundfile; sample for sample, or exit status 1.
usage: python3 module_render_check.py IN.mid RENDERED.wav"""

import struct
import sys

import numpy

import quintarelo


def float_samples(path):
    """The samples of a WAV file of 32-bit floats, channels first."""
    data = open(path, "rb").read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", f"{path} is no WAV file"
    position, channels = 12, None
    while position + 8 <= len(data):
        chunk, size = data[position:position + 4], struct.unpack("<I", data[position + 4:position + 8])[0]
        body = data[position + 8:position + 8 + size]
        if chunk == b"fmt ":
            tag, channels, _, _, _, bits = struct.unpack("<HHIIHH", body[:16])
            assert tag in (3, 0xfffe) and bits == 32, f"{path} holds no 32-bit floats"
        elif chunk == b"data":
            return numpy.frombuffer(body, dtype="<f4").reshape(-1, channels).T
        position += 8 + size + (size & 1)
    raise AssertionError(f"{path} has no samples")


midi, wav = sys.argv[1:]
rendered, expected = quintarelo.render(midi), float_samples(wav)
if rendered.shape != expected.shape or not numpy.array_equal(rendered, expected):
    sys.exit(f"quintarelo.render differs from quintarelo-render's {wav}: shapes {rendered.shape} and {expected.shape}")
print(f"quintarelo {quintarelo.__version__} from {quintarelo.__file__}: {rendered.shape[1]} frames, bit for bit the renderer's")
