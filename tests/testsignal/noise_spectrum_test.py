#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Measures the spectra of the generated noise from its values (SIGNAL_VALUES names the program
that writes them): a Welch-averaged periodogram (Hann window, half-overlapping segments), summed
over octave bands from 20 Hz to min(20 kHz, 0.45 x rate).

Pink noise must have the same power in every octave (-3.01 dB per octave) within +-0.5 dB, at
rates from 8000 to 384000, and the RMS of a full-scale sine within +-0.1 dB in that band (its
level is stated there); white noise the same power per hertz, and that RMS over all frequencies. Segments are long enough for 50 bins in the lowest octave and there are 100 of them, so the
estimate's own spread there is under 0.1 dB (a fixed seed makes the figures the same every run).
"""

import math
import os
import subprocess
import sys
import unittest

import numpy

VALUES = os.environ.get("SIGNAL_VALUES", "signal_values")
SEGMENTS = 100
TOLERANCE_DB = 0.5


def octave_bands(rate):
    """(low, high) in Hz: octaves from 20 Hz, the last one ending at min(20 kHz, 0.45 x rate)."""
    top = min(20000.0, 0.45 * rate)
    bands, low = [], 20.0
    while low * 1.26 < top:
        bands.append((low, min(2 * low, top)))
        low *= 2
    return bands


def measure(kind, rate, seed):
    """Welch power spectrum of the values, the frequencies of its bins, the values' RMS, and the
    scale that turns a sum of the spectrum's bins into the mean square of those frequencies."""
    size = 1 << math.ceil(math.log2(2.7 * rate))  # 20 Hz / (rate / size) >= 54 bins per 20 Hz
    hop = size // 2
    frames = hop * (SEGMENTS + 1)
    window = numpy.hanning(size)
    power = numpy.zeros(size // 2 + 1)
    squares = 0.0
    with subprocess.Popen([VALUES, kind, str(rate), str(seed), str(frames)],
                          stdout=subprocess.PIPE) as program:
        previous = None
        for _ in range(SEGMENTS + 1):
            half = numpy.frombuffer(program.stdout.read(hop * 4), dtype="<f4").astype(float)
            if half.size != hop:
                raise AssertionError(f"{VALUES} wrote too few values")
            squares += float(numpy.dot(half, half))
            if previous is not None:
                spectrum = numpy.fft.rfft(numpy.concatenate((previous, half)) * window)
                power += numpy.abs(spectrum) ** 2
            previous = half
    if program.returncode != 0:
        raise AssertionError(f"{VALUES} exited with {program.returncode}")
    # Parseval: the bins of one windowed segment (both halves) sum to size x sum(window^2) times
    # its mean square; the one-sided bins count twice.
    scale = 2 / (SEGMENTS * size * float(numpy.dot(window, window)))
    return numpy.fft.rfftfreq(size, 1 / rate), power, math.sqrt(squares / frames), scale


def band_levels(freqs, power, bands, per_octave):
    """dB of the power in each band, per octave of it (pink) or per hertz (white)."""
    levels = []
    for low, high in bands:
        total = power[(freqs >= low) & (freqs < high)].sum()
        width = math.log2(high / low) if per_octave else high - low
        levels.append(10 * math.log10(total / width))
    return numpy.array(levels)


class NoiseSpectrumTest(unittest.TestCase):
    def check_flat(self, levels, bands, what):
        deviations = levels - levels.mean()
        report = ", ".join(f"{low:.0f}-{high:.0f} Hz {d:+.2f} dB"
                           for (low, high), d in zip(bands, deviations))
        self.assertLessEqual(float(numpy.abs(deviations).max()), TOLERANCE_DB,
                             f"{what}: {report}")
        print(f"{what}: worst {numpy.abs(deviations).max():.3f} dB ({report})")

    def test_pink_falls_three_decibels_per_octave(self):
        for rate in (8000, 48000, 192000, 384000):
            with self.subTest(rate=rate):
                freqs, power, _, scale = measure("pink", rate, seed=1)
                bands = octave_bands(rate)
                self.check_flat(band_levels(freqs, power, bands, per_octave=True), bands,
                                f"pink at {rate} Hz, power per octave")
                low, high = bands[0][0], bands[-1][1]
                band = power[(freqs >= low) & (freqs < high)].sum() * scale
                level = 10 * math.log10(band / 0.5)
                print(f"pink at {rate} Hz: {level:+.3f} dB from {low:.0f} to {high:.0f} Hz")
                self.assertLessEqual(abs(level), 0.1)

    def test_white_is_flat(self):
        rate = 48000
        freqs, power, rms, _ = measure("white", rate, seed=2)
        bands = octave_bands(rate)
        self.check_flat(band_levels(freqs, power, bands, per_octave=False), bands,
                        f"white at {rate} Hz, power per hertz")
        self.assertAlmostEqual(rms, math.sqrt(0.5), delta=0.002 * math.sqrt(0.5))


if __name__ == "__main__":
    sys.exit(unittest.main())
