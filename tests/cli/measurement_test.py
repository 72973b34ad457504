# SPDX-License-Identifier: MIT
"""sorvel-render's measurement signals as an engineer uses them: the synchronized sweep checked
against its formula, deconvolved with its own inverse filter (alone and through a distorting
system), the silence around a signal, and the refusals of the options that make them."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
import wave

import numpy as np

RENDER = os.environ["SORVEL_RENDER"]


def render(*args):
    return subprocess.run([RENDER, *args], capture_output=True, timeout=300)


def read_wav(path):
    """(samples as floats, shape frames x channels, rate): 32-bit float or 24-bit files."""
    with open(path, "rb") as f:
        data = f.read()
    fmt = data.index(b"fmt ")
    tag, channels, rate = np.frombuffer(data[fmt + 8:fmt + 16], "<u2")[0], \
        int.from_bytes(data[fmt + 10:fmt + 12], "little"), \
        int.from_bytes(data[fmt + 12:fmt + 16], "little")
    bits = int.from_bytes(data[fmt + 22:fmt + 24], "little")
    at = data.index(b"data")
    size = int.from_bytes(data[at + 4:at + 8], "little")
    raw = data[at + 8:at + 8 + size]
    if bits == 32 and (tag == 3 or data[fmt + 32:fmt + 34] == b"\x03\x00"):
        x = np.frombuffer(raw, "<f4").astype(np.float64)
    elif bits == 24:
        b = np.frombuffer(raw, np.uint8).reshape(-1, 3).astype(np.int32)
        v = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)
        x = np.where(v >= 1 << 23, v - (1 << 24), v) / 8388607.0
    else:
        raise ValueError("unexpected format")
    return x.reshape(-1, channels), rate


def convolve(a, b):
    n = len(a) + len(b) - 1
    size = 1 << (n - 1).bit_length()
    return np.fft.irfft(np.fft.rfft(a, size) * np.fft.rfft(b, size), size)[:n]


def analytic(x):
    """The analytic signal: its magnitude is the envelope, its angle the phase."""
    spectrum = np.fft.fft(x)
    weights = np.zeros(len(x))
    weights[0] = 1
    weights[1:(len(x) + 1) // 2] = 2
    if len(x) % 2 == 0:
        weights[len(x) // 2] = 1
    return np.fft.ifft(spectrum * weights)


NOTE = re.compile(rb"f1 L = (\d+) cycles, L = ([0-9.e+-]+) s, T = ([0-9.e+-]+) s, (\d+) frames "
                  rb"from frame (\d+)")


class Workspace(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="sorvel-measurement-test-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)


class SyncSweep(Workspace):
    RATE, F1, F2 = 48000, 50.0, 5000.0

    def sweep(self, level="-6"):
        """Renders the 50 Hz-5 kHz sweep asked for 2 s with 0.5 s of silence before and 0.25 s
        after, and its inverse; returns (sweep, inverse, cycles, L, frames, start)."""
        out, inverse = self.path("sweep.wav"), self.path("inverse.wav")
        result = render("--wave-l", "sync-sweep", "--freq-l", "50", "--end-freq-l", "5000",
                        "--rate", str(self.RATE), "--float", "--seconds", "2", "--level-l", level,
                        "--pre-silence", "0.5", "--post-silence", "0.25", "--inverse", inverse,
                        "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        note = NOTE.search(result.stderr)
        self.assertIsNotNone(note, result.stderr)
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        cycles, L, T = int(note[1]), float(note[2]), float(note[3])
        frames, start = int(note[4]), int(note[5])
        x, rate = read_wav(out)
        h, inverse_rate = read_wav(inverse)
        self.assertEqual((rate, inverse_rate), (self.RATE, self.RATE))
        # f1 L whole and nearest the 2 s asked; T = L ln(f2 / f1) and the frames it lasts
        self.assertEqual(cycles, round(self.F1 * 2 / np.log(self.F2 / self.F1)))
        self.assertAlmostEqual(L, cycles / self.F1, places=8)
        self.assertAlmostEqual(T, L * np.log(self.F2 / self.F1), places=7)
        self.assertEqual(frames, round(T * self.RATE))
        self.assertEqual(start, self.RATE // 2)
        self.assertEqual(len(x), start + frames + self.RATE // 4)
        return x[:, 0], h[:, 0], cycles, L, frames, start

    def test_follows_its_formula_between_exact_silences(self):
        x, _, cycles, L, frames, start = self.sweep()
        self.assertTrue(np.all(x[:start] == 0) and np.all(x[start + frames:] == 0))
        t = np.arange(frames, dtype=np.longdouble) / self.RATE
        defined = 10 ** (-6 / 20) * np.sin(2 * np.pi * (cycles * np.exp(t / L) % 1))
        self.assertLess(np.max(np.abs(x[start:start + frames] - defined.astype(float))), 1e-6)

    def test_the_inverse_gives_one_flat_unit_impulse_at_the_predicted_frame(self):
        x, h, _, _, frames, start = self.sweep()
        y = convolve(x, h)
        peak = int(np.argmax(np.abs(y)))
        self.assertEqual(peak, start + frames)
        envelope = np.abs(analytic(y))
        envelope[peak - 2000:peak + 2000] = 0
        self.assertLess(envelope.max(), 0.01 * abs(y[peak]), "a second peak")
        size = 1 << (len(y) - 1).bit_length()
        magnitude = np.abs(np.fft.rfft(y, 2 * size))
        f = np.arange(len(magnitude)) * self.RATE / (2 * size)
        band = magnitude[(f >= 2 * self.F1) & (f <= self.F2 / 2)]
        self.assertLess(np.max(np.abs(20 * np.log10(band))), 0.1)

    def test_harmonics_of_a_polynomial_lie_at_l_ln_k_ahead_in_phase(self):
        """x + 0.1 x^2 + 0.05 x^3 gives 0.05 - 0.05 cos(2 phi) at twice the sweep's phase and
        -0.0125 sin(3 phi) at three times it: deconvolved, each lands L ln k seconds ahead of the
        linear response, as -cos and -sin impulses (phases -pi/2 and pi of the analytic signal),
        because f1 L is whole."""
        x, h, _, L, frames, start = self.sweep(level="0")
        y = analytic(convolve(x + 0.1 * x ** 2 + 0.05 * x ** 3, h))
        linear = start + frames
        self.assertEqual(int(np.argmax(np.abs(y))), linear)
        self.assertAlmostEqual(np.angle(y[linear]), 0, delta=0.01)
        for k, phase in ((2, -np.pi / 2), (3, np.pi)):
            with self.subTest(harmonic=k):
                predicted = linear - L * np.log(k) * self.RATE
                near = int(predicted) - 1000
                envelope = np.abs(y[near:near + 2000])
                top = int(np.argmax(envelope))
                a, b, c = envelope[top - 1:top + 2]
                found = near + top + (a - c) / (2 * (a - 2 * b + c))
                self.assertAlmostEqual(found, predicted, delta=0.05)
                # the phase at the predicted instant, read between the two frames around it
                at = int(predicted)
                turn = np.angle(y[at + 1] / y[at])
                measured = np.angle(y[at]) + turn * (predicted - at)
                self.assertAlmostEqual(np.angle(np.exp(1j * (measured - phase))), 0, delta=0.05)


class Silences(Workspace):
    def test_every_signal_gets_exact_silence_and_starts_as_without_it(self):
        for wave_args in (["--wave-l", "sine", "--freq-l", "997"],
                          ["--wave-l", "exp-sweep", "--freq-l", "20", "--end-freq-l", "20000"],
                          ["--wave-l", "pink"]):
            with self.subTest(wave=wave_args[1]):
                common = ["--rate", "48000", "--bits", "16", "--channels", "2", "--seconds",
                          "0.5", "--fade", "5", *wave_args]
                plain, framed = self.path("plain.wav"), self.path("framed.wav")
                self.assertEqual(render(*common, "-o", plain).returncode, 0)
                result = render(*common, "--pre-silence", "0.01", "--post-silence", "0.02",
                                "-o", framed)
                self.assertEqual(result.returncode, 0, result.stderr)
                with wave.open(plain) as p, wave.open(framed) as f:
                    a, b = p.readframes(p.getnframes()), f.readframes(f.getnframes())
                self.assertEqual(b, bytes(480 * 4) + a + bytes(960 * 4))


class Refusals(Workspace):
    SWEEP = ["--wave-l", "sync-sweep", "--freq-l", "20", "--end-freq-l", "20000", "--rate",
             "48000"]
    # (args, option named)
    BAD = [
        (["--wave-l", "sync-sweep", "--freq-l", "1000", "--end-freq-l", "500"], "--end-freq-l"),
        (["--wave-l", "sync-sweep", "--freq-l", "0", "--end-freq-l", "500"], "--freq-l"),
        (["--wave-l", "sync-sweep", "--freq-l", "20"], "--end-freq-l"),
        (SWEEP + ["--frames", "10"], "--frames"),
        (SWEEP + ["--wave-r", "sync-sweep", "--channels", "2", "--freq-r", "30", "--end-freq-r",
                  "20000"], "--end-freq-r"),
        (["--wave-l", "exp-sweep", "--freq-l", "20", "--end-freq-l", "20000", "--inverse",
          "inv.wav"], "--inverse"),
        (["--preset", "sweep", "--inverse", "inv.wav"], "--inverse"),
        (SWEEP + ["--inverse", "-"], "--inverse"),
        (["--wave-l", "sync-sweep", "--freq-l", "1000", "--end-freq-l", "3000", "--inverse",
          "inv.wav"], "--inverse"),
        (SWEEP + ["--seconds", "400", "--inverse", "inv.wav"], "--inverse"),
        (["--pre-silence", "-1"], "--pre-silence"),
        (["--post-silence", "x"], "--post-silence"),
        (["--frames", "9223372036854775807", "--post-silence", "1"], "--post-silence"),
    ]

    def test_bad_values_are_refused_in_one_line_and_nothing_is_written(self):
        for args, option in self.BAD:
            with self.subTest(args=args):
                result = subprocess.run([RENDER, *args, "-o", "out.wav"], capture_output=True,
                                        timeout=60, cwd=self.dir)
                self.assertEqual(result.returncode, 2, result.stderr)
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("sorvel-render: " + option + ":"), lines)
                self.assertEqual(os.listdir(self.dir), [])


if __name__ == "__main__":
    unittest.main()
