"""K-weighted loudness as ITU-R BS.1770 defines it, over the loudest window of a
short recording. Pure python3, so the kit check runs without fluidsynth or numpy.
"""

import math


def k_weighting(rate):
    """The two biquads (b0, b1, b2, a1, a2) of the K-weighting at any sample rate:
    a high shelf of +4 dB above about 1.7 kHz, then a high-pass at about 38 Hz. These
    design values give the recommendation's 48 kHz coefficients to double precision."""
    k = math.tan(math.pi * 1681.974450955533 / rate)
    q = 0.7071752369554196
    vh = 10 ** (3.999843853973347 / 20)
    vb = vh ** 0.4996667741545416
    a0 = 1 + k / q + k * k
    shelf = ((vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
             2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0)
    k = math.tan(math.pi * 38.13547087602444 / rate)
    q = 0.5003270373238773
    a0 = 1 + k / q + k * k
    high_pass = (1.0, -2.0, 1.0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0)
    return shelf, high_pass


def biquad(signal, coefficients):
    b0, b1, b2, a1, a2 = coefficients
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for x in signal:
        y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, x, y1, y
        out.append(y)
    return out


def loudest_window(channels, rate, seconds=0.4):
    """Loudness in LUFS of the loudest `seconds` (any start frame) of the front channels,
    each weighted 1. A recording shorter than the window counts as followed by silence."""
    shelf, high_pass = k_weighting(rate)
    power = [0.0] * len(channels[0])
    for signal in channels:
        for i, y in enumerate(biquad(biquad(signal, shelf), high_pass)):
            power[i] += y * y
    width = round(seconds * rate)
    energy = loudest = sum(power[:width])
    for i in range(width, len(power)):
        energy += power[i] - power[i - width]
        loudest = max(loudest, energy)
    return -0.691 + 10 * math.log10(loudest / width)
