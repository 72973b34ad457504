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
        # periodic signals
        (["--wave-l", "octave-noise", "--freq-l", "30000", "--rate", "48000"], "--freq-l"),
        (["--wave-l", "third-octave-noise", "--seconds", "0.5", "--rate", "48000"], "--seconds"),
        (["--wave-l", "octave-noise", "--end-freq-l", "2000"], "--end-freq-l"),
        (["--wave-l", "white", "--period", "0"], "--period"),
        (["--wave-l", "white", "--period", "1.5"], "--period"),
        (["--wave-l", "white", "--period", "x"], "--period"),
        (["--wave-l", "white", "--period", "70000", "--rate", "48000", "--seconds", "1"],
         "--period"),
        (["--wave-l", "white", "--period", "2000000"], "--period"),
        (["--wave-l", "white", "--period", "4096", "--freq-l", "1"], "--freq-l"),
        (["--wave-l", "pink", "--period", "4096", "--end-freq-l", "30000", "--rate", "48000"],
         "--end-freq-l"),
        (["--wave-l", "pink", "--period", "4096", "--freq-l", "9000", "--end-freq-l", "8000"],
         "--end-freq-l"),
        (["--wave-l", "multitone"], "--period"),
        (["--wave-l", "multitone", "--period", "4096", "--tones-per-octave", "0"],
         "--tones-per-octave"),
        (["--wave-l", "multitone", "--period", "4096", "--tones-per-octave", "-3"],
         "--tones-per-octave"),
        (["--wave-l", "multitone", "--period", "4096", "--phases", "schroeder"], "--phases"),
        (["--wave-l", "white", "--tones-per-octave", "3"], "--tones-per-octave"),
        (["--wave-l", "white", "--period", "4096", "--fade", "10"], "--fade"),
        (["--wave-l", "white", "--period", "4096", "--dither", "tpdf", "--bits", "16"],
         "--dither"),
        (["--wave-l", "exp-sweep", "--freq-l", "20", "--end-freq-l", "2000", "--period",
          "4096"], "--wave-l"),
        (["--freq-l", "1", "--period", "4096", "--rate", "48000"], "--freq-l"),
        # tone bursts
        (["--preset", "cea-2010", "--freq-l", "250"], "--freq-l"),
        (["--preset", "cea-2010", "--level-l", "-6"], "--level-l"),
        (["--preset", "cea-2010", "--freq-r", "63"], "--freq-r"),
        (["--preset", "cea-2010", "--fade", "5"], "--fade"),
        (["--wave-l", "tone-burst", "--freq-l", "6"], "--freq-l"),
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


class Periodic(Workspace):
    RATE, N = 48000, 4096

    def render_period(self, *args):
        out = self.path("periodic.wav")
        result = render("--rate", str(self.RATE), "--bits", "24", "--period", str(self.N),
                        "--seconds", "1", *args, "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        x, _ = read_wav(out)
        return x[:, 0], result.stderr.decode()

    def spectrum(self, x, offset):
        """Magnitudes of the N frames from `offset`, as tone amplitudes (a full-scale sine
        reads 1)."""
        return np.abs(np.fft.rfft(x[offset:offset + self.N])) * 2 / self.N

    def test_repeats_exactly_and_holds_only_its_bins(self):
        """x[n + N] == x[n] in the file; any N consecutive frames show each bin of the band at
        its amplitude and every other bin at the 24-bit floor (rounding's error, of RMS
        2^-23 / sqrt 12, spread over the bins: the largest of 2049 within 4 times its RMS)."""
        floor = 4 * 2 * 2.0 ** -23 / np.sqrt(12 * self.N)
        # (args, the bins that carry the signal, amplitude of bin b)
        white_level = 10 ** (-20 / 20)
        cases = [
            (["--wave-l", "white", "--level-l", "-20", "--freq-l", "1000", "--end-freq-l",
              "8000"], range(85, 684), lambda b: white_level / np.sqrt(599)),
            (["--wave-l", "pink", "--level-l", "-20"], range(1, 2049), None),
            (["--wave-l", "multitone", "--level-l", "-10", "--tones-per-octave", "3"], None,
             None),
        ]
        for args, bins, amplitude in cases:
            with self.subTest(args=args):
                x, note = self.render_period(*args)
                self.assertTrue(np.array_equal(x[self.N:], x[:-self.N]))
                spectrum = self.spectrum(x, 1234)
                if bins is None:  # the multitone reports its bins
                    first, last = map(int, re.search(r"from bin (\d+) .* to bin (\d+)",
                                                     note).groups())
                    count = int(re.search(r"(\d+) tones", note)[1])
                    self.assertIn("crest factor", note)
                    on = np.argsort(spectrum)[-count:]
                    self.assertEqual((on.min(), on.max()), (first, last))
                    expected = 10 ** (-10 / 20) / np.sqrt(count)
                    np.testing.assert_allclose(spectrum[on], expected, rtol=1e-4)
                    bins = on
                else:
                    band = spectrum[list(bins)]
                    if amplitude is not None:
                        np.testing.assert_allclose(band, amplitude(0), rtol=1e-4)
                    else:  # pink: amplitude k^-1/2, RMS at the level
                        # (the Nyquist bin, a cosine of frequency rate / 2, reads twice)
                        weights = 1 / np.sqrt(np.array(list(bins))[:-1])
                        ratio = band[:-1] / weights
                        np.testing.assert_allclose(ratio, ratio.mean(), rtol=2e-3)
                off = np.delete(spectrum, list(bins))
                self.assertLess(off.max(), floor)
                # the level: AES17 RMS, a full-scale sine being 0 dB
                rms = np.sqrt(np.mean(x[:self.N] ** 2)) * np.sqrt(2)
                self.assertAlmostEqual(20 * np.log10(rms), -20 if "-20" in args else -10,
                                       delta=0.01)

    def test_tones_snap_to_whole_cycles(self):
        x, note = self.render_period("--freq-l", "1000", "--level-l", "-6")
        exact = round(1000 * self.N / self.RATE) * self.RATE / self.N
        self.assertIn("--freq-l: %.10g Hz, 85 cycles in the period of 4096 frames" % exact, note)
        self.assertTrue(np.array_equal(x[self.N:], x[:-self.N]))
        spectrum = self.spectrum(x, 77)
        self.assertAlmostEqual(spectrum[85], 10 ** (-6 / 20), delta=1e-5)
        self.assertLess(np.delete(spectrum, [85]).max(), 1e-5)

    def test_band_noise_fills_its_iec_band_and_nothing_else(self):
        """Base-10 bands: 1 kHz's third octave runs from 10^-0.05 to 10^0.05 kHz, 125 Hz's
        (asked as 130) octave from 125 x 10^-0.15 to 125 x 10^0.15 Hz; pink within them."""
        for args, centre, half in ((["--wave-l", "third-octave-noise"], 1000, 0.05),
                                   (["--wave-l", "octave-noise", "--freq-l", "130"],
                                    1000 * 10 ** -0.9, 0.15)):
            with self.subTest(args=args):
                out = self.path("band.wav")
                result = render("--rate", "48000", "--bits", "24", "--seconds", "3", "--level-l",
                                "-20", *args, "-o", out)
                self.assertEqual(result.returncode, 0, result.stderr)
                x, _ = read_wav(out)
                x = x[:, 0]
                n = 65536  # the default period at 48 kHz
                self.assertTrue(np.array_equal(x[n:], x[:-n]))
                spectrum = np.abs(np.fft.rfft(x[500:500 + n])) * 2 / n
                f = np.arange(len(spectrum)) * 48000 / n
                inside = (f >= centre * 10 ** -half) & (f <= centre * 10 ** half)
                self.assertLess(spectrum[~inside].max(), 1e-7)
                weights = spectrum[inside] * np.sqrt(f[inside])
                np.testing.assert_allclose(weights, weights.mean(), rtol=1e-3)
                rms = np.sqrt(np.mean(x[:n] ** 2)) * np.sqrt(2)
                self.assertAlmostEqual(20 * np.log10(rms), -20, delta=0.01)



class ToneBursts(Workspace):
    def test_cea_2010_bursts_at_the_third_octave_centre(self):
        """--freq-l 30 takes the centre 10^(-1.5) kHz (31.6 Hz, nominal 31.5): each second opens
        with 6.5 cycles of it under a Hann window, peaking near full scale, then silence."""
        out = self.path("cea.wav")
        result = render("--preset", "cea-2010", "--freq-l", "30", "--seconds", "3", "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"31.6227766 Hz", result.stderr)
        x, rate = read_wav(out)
        self.assertEqual((rate, x.shape), (48000, (144000, 2)))
        f = 1000 * 10 ** -1.5
        length = int(np.ceil(6.5 / f * rate))
        for second in range(3):
            burst = x[second * rate:second * rate + length, 0]
            self.assertTrue(np.all(x[second * rate + length:(second + 1) * rate] == 0))
            t = np.arange(length) / rate
            defined = np.sin(2 * np.pi * f * t) * np.sin(np.pi * f * t / 6.5) ** 2
            self.assertLess(np.max(np.abs(burst - defined)), 2e-7)
            self.assertGreater(np.max(np.abs(burst)), 0.97)
        self.assertTrue(np.array_equal(x[:, 0], x[:, 1]))


if __name__ == "__main__":
    unittest.main()
