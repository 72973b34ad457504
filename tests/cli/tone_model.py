# SPDX-License-Identifier: MIT
"""An independent model of the sample arithmetic, written from the definition with numpy's
extended-precision type (the x87 80-bit format on x86-64). Used to check the renderer's images
byte for byte; shares no code with it."""

import numpy as np

L = np.longdouble
# pi rounded to 64 mantissa bits: 0xC90FDAA22168C235 x 2^-62.
PI = (L(0xC90FDAA2) * L(2) ** 32 + L(0x2168C235)) * L(2) ** -62


def level_amp(text):
    amp = float(np.power(L(10), L(text) / L(20)))
    return min(amp, 1.0)


def weights(positions):
    total = sum(positions)
    if total == 0:
        return [1.0] + [0.0] * 9
    return [p / float(total) for p in positions]


def channel_samples(freq_text, level_text, wave, positions, rate, count, bits):
    step = float(L(float(L(freq_text))) * L(2) * PI / L(rate))
    amp = level_amp(level_text)
    scale = (L(127) if bits == 8 else L(32767)) * L(amp)
    i = np.arange(count, dtype=np.int64)
    if wave == "sine":
        total = np.zeros(count, dtype=L)
        for k, w in enumerate(weights(positions), start=1):
            s = np.sin((k * i).astype(L) * L(step))
            total = total + ((s + L(1)) if bits == 8 else s) * L(w)
        value = total * scale
    else:
        x = (i.astype(L) * L(step)).astype(np.float64).astype(L)
        p = x - L(2) * np.floor(x / (L(2) * PI)) * PI
        if wave == "sawtooth":
            f = p / PI - L(1)
        elif wave == "triangle":
            f = np.where(p <= PI, p * L(2) / PI - L(1), -p * L(2) / PI + L(3))
        else:
            f = np.where(p <= PI, L(-1), L(1))
        f = f.astype(np.float64).astype(L)
        value = ((f + L(1)) if bits == 8 else f) * scale
    return np.rint(value).astype(np.int64)


def image(channels, bits, rate, seconds, left, right):
    """left/right: (freq text, level text, wave name, ten slider positions)."""
    count = seconds * rate
    chans = [channel_samples(*left, rate, count, bits)]
    if channels == 2:
        chans.append(channel_samples(*right, rate, count, bits))
    frames = np.stack(chans, axis=1).reshape(-1)
    data = frames.astype(np.uint8 if bits == 8 else "<i2").tobytes()
    block = channels * bits // 8
    header = b"RIFF" + (len(data) + 36).to_bytes(4, "little") + b"WAVEfmt "
    header += (16).to_bytes(4, "little") + (1).to_bytes(2, "little")
    header += channels.to_bytes(2, "little") + rate.to_bytes(4, "little")
    header += (rate * block).to_bytes(4, "little") + block.to_bytes(2, "little")
    header += bits.to_bytes(2, "little") + b"data" + len(data).to_bytes(4, "little")
    return header + data
