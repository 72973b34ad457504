# SPDX-License-Identifier: MIT
"""sorvel-render's test signals as a user runs them: every format read back by sox, libsndfile
and Python's wave; pitch and level measured in the files; every refusal one line naming its option
with nothing written; interrupted and failed renders leaving no file and no temporary file."""

import os
import pty
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import wave

import numpy as np

RENDER = os.environ["SORVEL_RENDER"]


def render(*args, **kwargs):
    return subprocess.run([RENDER, *args], capture_output=True, timeout=300, **kwargs)


def samples(path):
    """The samples of a WAV file as floats in [-1, 1], read by sox into 32-bit float, and the
    channel count."""
    channels = int(subprocess.run(["soxi", "-c", path], capture_output=True, text=True,
                                  check=True).stdout)
    raw = subprocess.run(["sox", path, "-t", "f32", "-"], capture_output=True, check=True).stdout
    return np.frombuffer(raw, dtype="<f4").astype(np.float64).reshape(-1, channels), channels


def pitch(x, rate):
    """Frequency from the first and last rising zero crossings, interpolated."""
    rising = np.nonzero((x[:-1] < 0) & (x[1:] >= 0))[0]
    t = rising + x[rising] / (x[rising] - x[rising + 1])
    return (len(t) - 1) * rate / (t[-1] - t[0])


def db(x):
    return 20 * np.log10(x)


class Workspace(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="sorvel-signal-test-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)


class FormatsReadBack(Workspace):
    # (args, rate, channels, bits, float, frames)
    CASES = [
        (["--rate", "48000", "--bits", "16", "--seconds", "1.5"], 48000, 1, 16, False, 72000),
        (["--rate", "8000", "--bits", "8", "--frames", "8001"], 8000, 1, 8, False, 8001),
        (["--rate", "22050", "--channels", "2", "--seconds", "11"], 22050, 2, 8, False, 242550),
        (["--rate", "96000", "--bits", "24", "--channels", "2", "--seconds", "0.25"], 96000, 2,
         24, False, 24000),
        (["--rate", "44100", "--bits", "24", "--frames", "4411"], 44100, 1, 24, False, 4411),
        (["--rate", "192000", "--bits", "32", "--channels", "2", "--seconds", "0.1"], 192000, 2,
         32, False, 19200),
        (["--rate", "384000", "--float", "--channels", "2", "--seconds", "0.05"], 384000, 2, 32,
         True, 19200),
        (["--rate", "11025", "--float", "--bits", "32", "--seconds", "1e-1"], 11025, 1, 32, True,
         1102),  # 1102.5 frames: the tie goes to the even count
    ]

    def test_every_format_reads_back_in_sox_libsndfile_and_wave(self):
        for args, rate, channels, bits, is_float, frames in self.CASES:
            with self.subTest(args=args):
                out = self.path("out.wav")
                result = render(*args, "--freq-l", "1000", "-o", out)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")
                header = 44 if bits <= 16 else 80  # EXTENSIBLE with a fact chunk
                data = frames * channels * bits // 8
                # RIFF chunks are word-aligned: odd-sized data is followed by a zero pad byte.
                self.assertEqual(os.path.getsize(out), header + data + data % 2)

                soxi = subprocess.run(["soxi", out], capture_output=True, text=True, check=True)
                self.assertRegex(soxi.stdout, rf"Channels\s*: {channels}\n")
                self.assertRegex(soxi.stdout, rf"Sample Rate\s*: {rate}\n")
                self.assertRegex(soxi.stdout, rf"= {frames} samples")
                encoding = "Floating Point" if is_float else "Signed Integer"
                if bits == 8:
                    encoding = "Unsigned Integer"
                self.assertRegex(soxi.stdout, rf"Sample Encoding: {bits}-bit {encoding} PCM")

                info = subprocess.run(["sndfile-info", out], capture_output=True, text=True,
                                      check=True).stdout
                self.assertRegex(info, rf"Sample Rate : {rate}\n")
                self.assertRegex(info, rf"Frames      : {frames}\n")
                self.assertRegex(info, rf"Channels    : {channels}\n")
                self.assertNotIn("Error", info)
                self.assertNotIn("Should be", info)
                if bits > 16:
                    self.assertRegex(info, r"Format\s*: 0xFFFE => WAVE_FORMAT_EXTENSIBLE")
                    self.assertRegex(info, rf"Valid Bits\s*: {bits}\n")
                    self.assertRegex(info, r"Channel Mask\s*: 0x%d " % (4 if channels == 1 else 3))
                    self.assertRegex(info, "format : " + ("IEEE float" if is_float else "pcm") + "\n")

                if bits <= 16:
                    with wave.open(out, "rb") as w:
                        self.assertEqual((w.getframerate(), w.getnchannels(), w.getsampwidth(),
                                          w.getnframes()), (rate, channels, bits // 8, frames))

    def test_standard_output_carries_the_files_bytes(self):
        args = ["--rate", "48000", "--bits", "24", "--wave-l", "pink", "--seed", "3",
                "--seconds", "3"]
        out = self.path("pink.wav")
        self.assertEqual(render(*args, "-o", out).returncode, 0)
        piped = render(*args, "-o", "-")
        self.assertEqual(piped.returncode, 0, piped.stderr)
        with open(out, "rb") as f:
            self.assertEqual(piped.stdout, f.read())

    def test_window_formats_on_the_signal_path_equal_the_windows_image(self):
        """A decimal play time takes the test-signal path; within the window's formats its bytes
        are the window's."""
        tone = ["--rate", "44100", "--bits", "16", "--channels", "2", "--freq-l", "466.16",
                "--level-l", "-3.5", "--harmonics-l", "100,50,33,25,20,17,14,12,11,10",
                "--wave-r", "sawtooth", "--freq-r", "1000.5", "--level-r", "0", "-o", "-"]
        window = render(*tone, "--seconds", "2")
        signal_path = render(*tone, "--seconds", "2.0")
        self.assertEqual(window.returncode, 0)
        self.assertEqual(signal_path.returncode, 0, signal_path.stderr)
        self.assertEqual(signal_path.stdout, window.stdout)


class SignalsMeasured(Workspace):
    def test_note_names_sound_at_their_pitch(self):
        # (note, a4, expected Hz)
        cases = [("A4", "440", 440.0), ("A4+15c", "440", 440 * 2 ** (15 / 1200)),
                 ("C#5", "440", 440 * 2 ** (4 / 12)), ("Bb3", "440", 440 * 2 ** (-11 / 12)),
                 ("Eb2-30c", "432", 432 * 2 ** (-30 / 12 - 30 / 1200))]
        for note, a4, expected in cases:
            with self.subTest(note=note, a4=a4):
                out = self.path("note.wav")
                result = render("--rate", "48000", "--float", "--seconds", "2", "--freq-l", note,
                                "--a4", a4, "--level-l", "0", "-o", out)
                self.assertEqual(result.returncode, 0, result.stderr)
                x, _ = samples(out)
                self.assertAlmostEqual(pitch(x[:, 0], 48000) / expected, 1, delta=1e-6)

    def test_presets_at_their_levels(self):
        seconds = 1
        for preset in ("ebu", "smpte", "pink", "sweep"):
            with self.subTest(preset=preset):
                out = self.path(preset + ".wav")
                result = render("--preset", preset, "--seconds", str(seconds), "-o", out)
                self.assertEqual(result.returncode, 0, result.stderr)
                soxi = subprocess.run(["soxi", out], capture_output=True, text=True).stdout
                self.assertRegex(soxi, r"Channels\s*: 2\n")
                self.assertRegex(soxi, r"Sample Rate\s*: 48000\n")
                self.assertRegex(soxi, r"Precision\s*: 24-bit\n")
                x, _ = samples(out)
                self.assertEqual(len(x), 48000 * seconds)
                self.assertTrue(np.array_equal(x[:, 0], x[:, 1]) or preset == "pink")
                left = x[:, 0]
                peak = db(np.max(np.abs(left)))
                # AES17: RMS against a full-scale sine's, whose RMS is 1/sqrt(2).
                rms = db(np.sqrt(np.mean(left ** 2)) * np.sqrt(2))
                if preset == "ebu":
                    self.assertAlmostEqual(peak, -18, delta=0.01)
                    self.assertAlmostEqual(pitch(left, 48000), 1000, delta=1e-3)
                elif preset == "smpte":
                    self.assertAlmostEqual(peak, -20, delta=0.01)
                elif preset == "pink":
                    # Its level holds from 20 Hz to 20 kHz: 1 Hz bins of the one second.
                    power = np.abs(np.fft.rfft(left)) ** 2 * 2 / len(left) ** 2
                    band = db(np.sqrt(power[20:20000].sum()) * np.sqrt(2))
                    self.assertAlmostEqual(band, -20, delta=0.3)
                else:
                    self.assertAlmostEqual(peak, -6, delta=0.01)
                    # faded in and out: silent at both ends, full level in between
                    self.assertLess(np.max(np.abs(left[:10])), 1e-4)
                    self.assertLess(np.max(np.abs(left[-10:])), 1e-3)

    def test_same_seed_same_bytes_other_seed_other_bytes(self):
        def pink(seed):
            return render("--wave-l", "white", "--rate", "48000", "--bits", "16", "--dither",
                          "tpdf", "--seed", seed, "--seconds", "0.2", "-o", "-").stdout
        self.assertEqual(pink("42"), pink("42"))
        self.assertNotEqual(pink("42")[44:], pink("43")[44:])


def wav_bytes(data):
    """The data chunk of a canonical 44-byte-header WAV stream as 8-bit unsigned samples."""
    return np.frombuffer(data[44:], dtype=np.uint8).astype(np.int64)


class EightBitMidpoint(Workspace):
    def test_signals_sit_on_the_unsigned_midpoint(self):
        """Outside the window's tones an 8-bit sample is 128 + round(127 v), v the value the
        float file stores: noise at -20 dB neither clips at 0 nor carries an offset."""
        cases = [
            ["--wave-l", "white", "--level-l", "-20"],
            ["--wave-l", "pink", "--level-l", "-20"],
            ["--wave-l", "exp-sweep", "--freq-l", "20", "--end-freq-l", "10000", "--level-l", "-3"],
            ["--freq-l", "997", "--rate", "48000", "--level-l", "-1"],
        ]
        for args in cases:
            with self.subTest(args=args):
                def data(*fmt):
                    result = render("--seconds", "2", *args, *fmt, "-o", "-")
                    self.assertEqual(result.returncode, 0, result.stderr)
                    return result.stdout
                eight = wav_bytes(data("--bits", "8"))
                raw = data("--float")
                v = np.frombuffer(raw[len(raw) - 4 * len(eight):], dtype="<f4").astype(float)
                scaled = 127 * v
                # binary32 values carry 2^-24 relative: leave out the few within reach of a tie
                clear = np.abs(np.abs(scaled - np.floor(scaled)) - 0.5) > 1e-4
                self.assertGreater(np.mean(clear), 0.99)
                expected = 128 + np.rint(scaled)
                self.assertTrue(np.array_equal(eight[clear], expected[clear]))
                self.assertGreater(np.min(eight), 0)

    def test_dither_is_centred(self):
        x = wav_bytes(render("--bits", "8", "--rate", "48000", "--level-l", "-60",
                             "--dither", "tpdf", "--seconds", "2", "-o", "-").stdout)
        self.assertAlmostEqual(np.mean(x), 128, delta=0.02)

    def test_a_full_scale_sweep_reaches_both_ends_of_the_range(self):
        x = wav_bytes(render("--bits", "8", "--rate", "8000", "--wave-l", "lin-sweep",
                             "--freq-l", "100", "--end-freq-l", "200", "--level-l", "0",
                             "-o", "-").stdout)
        self.assertEqual((np.min(x), np.max(x)), (1, 255))

    def test_fades_start_and_end_on_the_rest(self):
        for bits, rest in (("8", b"\x80"), ("16", b"\x00\x00")):
            with self.subTest(bits=bits):
                data = render("--bits", bits, "--rate", "48000", "--wave-l", "white",
                              "--level-l", "0", "--fade", "5", "--seconds", "0.1",
                              "-o", "-").stdout[44:]
                self.assertEqual(data[:len(rest)], rest)
                self.assertEqual(data[-len(rest):], rest)


class Warnings(Workspace):
    def test_likely_mistakes_render_with_one_warning_line(self):
        cases = [
            (["--rate", "48000", "--freq-l", "30000"], "--freq-l"),
            (["--rate", "48000", "--wave-l", "exp-sweep", "--freq-l", "20", "--end-freq-l",
              "30000"], "--end-freq-l"),
            (["--rate", "48000", "--freq-l", "1000", "--a4", "432"], "--a4"),
        ]
        for args, option in cases:
            with self.subTest(args=args):
                result = render(*args, "--seconds", "0.1", "-o", self.path("w.wav"))
                self.assertEqual(result.returncode, 0, result.stderr)
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("sorvel-render: warning: " + option + ":"),
                                lines)
                self.assertTrue(os.path.exists(self.path("w.wav")))

    def test_ordinary_renders_say_nothing(self):
        result = render("--rate", "48000", "--freq-l", "A4", "--a4", "432", "--seconds", "0.1",
                        "-o", self.path("q.wav"))
        self.assertEqual((result.returncode, result.stderr), (0, b""))


def level_table(stderr):
    """The rows of --levels' table: {channel: (peak, rms, crest, clipped %)}."""
    rows = {}
    for line in stderr.decode().splitlines():
        fields = line.split()
        if fields and fields[0] in ("left", "right"):
            rows[fields[0]] = tuple(float(f) for f in fields[1:])
    return rows


def measured(x):
    """Peak dBFS, AES17 RMS dB and crest factor dB of samples in [-1, 1] (full scale 1)."""
    peak, rms = np.max(np.abs(x)), np.sqrt(np.mean(x ** 2))
    return db(peak), db(rms * np.sqrt(2)), db(peak / rms)


class Levels(Workspace):
    def test_the_table_reads_the_samples_written(self):
        """Each channel's peak, AES17 RMS and crest factor as a meter reads the file (sox's float
        reading: full scale 1), and the sine's and noise's levels as their options state them."""
        cases = [
            (["--bits", "24", "--freq-l", "1000", "--level-l", "-18"], -18, None),
            (["--bits", "16", "--wave-l", "white", "--level-l", "-20"], None, -20),
            (["--float", "--wave-l", "lin-sweep", "--freq-l", "100", "--end-freq-l", "5000",
              "--level-l", "-6"], -6, None),
            (["--bits", "8", "--wave-l", "exp-sweep", "--freq-l", "100", "--end-freq-l", "5000",
              "--level-l", "-3"], -3, None),
        ]
        for args, peak, rms in cases:
            with self.subTest(args=args):
                out = self.path("l.wav")
                result = render("--rate", "48000", "--seconds", "2", "--levels", *args,
                                "-o", out)
                self.assertEqual(result.returncode, 0, result.stderr)
                table = level_table(result.stderr)["left"]
                x, _ = samples(out)
                # 8-bit: sox reads (s - 128) / 128, the table (s - 128) / 127
                scale = 128 / 127 if "8" in args[:2] else 1
                expected = measured(x[:, 0] * scale)
                for got, want in zip(table[:3], expected):
                    self.assertAlmostEqual(got, want, delta=0.01)
                self.assertEqual(table[3], 0)
                if peak is not None:
                    self.assertAlmostEqual(table[0], peak, delta=0.05)
                    self.assertAlmostEqual(table[2], 3.01, delta=0.05)
                if rms is not None:
                    self.assertAlmostEqual(table[1], rms, delta=0.05)

    def test_clipping_is_reported_in_one_line_with_its_share(self):
        out = self.path("c.wav")
        result = render("--rate", "48000", "--bits", "16", "--wave-l", "white", "--level-l", "0",
                        "--seconds", "1", "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        share = float(re.search(r"left ([0-9.]+)% of its samples", lines[0]).group(1))
        with open(out, "rb") as f:
            data = np.frombuffer(f.read()[44:], dtype="<i2")
        self.assertAlmostEqual(share, 100 * np.mean(np.abs(data) == 32767), delta=0.01)
        # Uniform on +-sqrt(3/2): the share beyond full scale is 1 - sqrt(2/3).
        self.assertAlmostEqual(share, 100 * (1 - np.sqrt(2 / 3)), delta=0.5)
        # A full-scale sine reaches full scale without clipping: nothing to say.
        quiet = render("--rate", "48000", "--bits", "16", "--level-l", "0", "--freq-l", "1000",
                       "--seconds", "1", "-o", out)
        self.assertEqual(quiet.stderr, b"")

    def test_voltages_against_the_calibration(self):
        # 4 dBu is 1.228 Vrms, full scale here: a 0 dBFS peak.
        for level, peak in (("4dBu", 0.0), ("1.228Vrms", 0.0), ("-10dBV", db(0.1 ** 0.5 / 1.228)),
                            ("-20dBu", db(0.7745966692 * 0.1 / 1.228))):
            with self.subTest(level=level):
                result = render("--rate", "48000", "--bits", "24", "--freq-l", "997",
                                "--full-scale-volts", "1.228", "--level-l", level, "--levels",
                                "--seconds", "1", "-o", self.path("v.wav"))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertAlmostEqual(level_table(result.stderr)["left"][0], peak, delta=0.01)
        # Noise takes the voltage as its RMS.
        result = render("--rate", "48000", "--bits", "24", "--wave-l", "white",
                        "--full-scale-volts", "2", "--level-l", "0.2Vrms", "--levels",
                        "--seconds", "2", "-o", self.path("n.wav"))
        self.assertAlmostEqual(level_table(result.stderr)["left"][1], -20, delta=0.05)


class RenderRecord(Workspace):
    ARGS = ["--rate", "96000", "--bits", "24", "--channels", "2", "--seconds", "1.5",
            "--freq-l", "A4", "--a4", "432", "--wave-r", "exp-sweep", "--freq-r", "20",
            "--end-freq-r", "20000", "--level-r", "-6", "--fade", "10", "--seed", "9"]

    def record(self, name):
        info = self.path(name + ".json")
        result = render(*self.ARGS, "--levels", "--info", info, "-o", self.path(name + ".wav"))
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(info, "rb") as f:
            return f.read(), level_table(result.stderr)

    def test_the_record_resolves_every_option_and_repeats_byte_for_byte(self):
        import json
        first, table = self.record("a")
        again, _ = self.record("a")
        self.assertEqual(first, again)
        r = json.loads(first)
        version = subprocess.run([RENDER, "--version"], capture_output=True,
                                 text=True).stdout.split()[-1]
        self.assertEqual(r["version"], version)
        self.assertEqual((r["rate_hz"], r["frames"], r["fade_frames"], r["seed"]),
                         (96000, 144000, 960, 9))
        left, right = r["channels"]
        self.assertEqual(left["frequency_hz"], 432.0)
        self.assertEqual((right["start_hz"], right["end_hz"]), (20.0, 20000.0))
        self.assertAlmostEqual(right["L_seconds"], 1.5 / np.log(1000), places=12)
        self.assertEqual(right["signal_starts_at_frame"], 0)
        for channel, name in ((left, "left"), (right, "right")):
            m = channel["measured"]
            self.assertAlmostEqual(m["peak_dbfs"], table[name][0], delta=0.005)
            self.assertAlmostEqual(m["rms_db_aes17"], table[name][1], delta=0.005)
        self.assertAlmostEqual(right["measured"]["peak_dbfs"], -6, delta=0.01)

    def test_the_measurement_signals_record_what_defines_them(self):
        """A synchronized sweep after silence, and a tone snapped to a period, as resolved."""
        import json
        info = self.path("m.json")
        result = render("--rate", "48000", "--bits", "24", "--seconds", "5", "--wave-l",
                        "sync-sweep", "--freq-l", "20", "--end-freq-l", "20000", "--pre-silence",
                        "1", "--info", info, "-o", self.path("m.wav"))
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(info) as f:
            sweep = json.load(f)["channels"][0]
        self.assertEqual((sweep["signal"], sweep["signal_starts_at_frame"]), ("sync-sweep", 48000))
        self.assertEqual(sweep["f1_L_cycles"], round(20 * 5 / np.log(1000)))
        self.assertAlmostEqual(sweep["L_seconds"], sweep["f1_L_cycles"] / 20, places=12)
        self.assertAlmostEqual(sweep["T_seconds"], sweep["L_seconds"] * np.log(1000), places=12)
        result = render("--rate", "48000", "--bits", "24", "--freq-l", "1000", "--period", "4096",
                        "--info", info, "-o", self.path("p.wav"))
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(info) as f:
            record = json.load(f)
        self.assertEqual(record["period_frames"], 4096)
        self.assertEqual(record["channels"][0]["frequency_hz"], 85 * 48000 / 4096)

    def test_a_refused_render_writes_no_record(self):
        info = self.path("r.json")
        result = render("--rate", "7", "--info", info, "-o", self.path("r.wav"))
        self.assertEqual(result.returncode, 2)
        self.assertEqual(os.listdir(self.dir), [])


class CompositePresets(Workspace):
    def test_peaks_and_spectra(self):
        """Each preset at its level (the peak of the sum) with its components at their ratio."""
        # preset: (frequencies, amplitude ratios to the first)
        cases = {"smpte-imd": ((60, 7000), (1, 0.25)), "din-imd": ((250, 8000), (1, 0.25)),
                 "ccif": ((19000, 20000), (1, 1)), "polarity": ((200, 400), (1, 0.5))}
        for preset, (freqs, ratios) in cases.items():
            with self.subTest(preset=preset):
                out = self.path(preset + ".wav")
                result = render("--preset", preset, "--seconds", "1", "-o", out)
                self.assertEqual(result.returncode, 0, result.stderr)
                x, _ = samples(out)
                left = x[:, 0]
                self.assertTrue(np.array_equal(left, x[:, 1]))
                self.assertLessEqual(np.max(np.abs(left)), 10 ** (-6 / 20) * (1 + 1e-6))
                # The middle half second, clear of any fade: bins of 2 Hz, each component's
                # amplitude in its own bin.
                middle = left[12000:36000]
                spectrum = np.abs(np.fft.rfft(middle)) * 2 / len(middle)
                first = spectrum[freqs[0] // 2]
                for f, ratio in zip(freqs, ratios):
                    self.assertAlmostEqual(spectrum[f // 2] / first, ratio, delta=2e-3)
                peak_sum = sum(ratios) if preset != "polarity" else 1.5
                self.assertAlmostEqual(first * peak_sum, 10 ** (-6 / 20), delta=2e-3)
        # The polarity signal peaks twice as high upwards as downwards.
        x, _ = samples(self.path("polarity.wav"))
        self.assertAlmostEqual(np.max(x[:, 0]) / -np.min(x[:, 0]), 2, delta=1e-3)

    def test_the_jitter_pattern_is_bit_exact(self):
        data = render("--preset", "jtest", "--channels", "1", "--frames", "384",
                      "-o", "-").stdout[-384 * 3:]
        words = [int.from_bytes(data[3 * i:3 * i + 3], "little") for i in range(384)]
        cycle = [0xC00000, 0xC00000, 0x400000, 0x400000] * 24 + \
                [0xBFFFFF, 0xBFFFFF, 0x3FFFFF, 0x3FFFFF] * 24
        self.assertEqual(words, cycle * 2)


class Refusals(Workspace):
    # (args, option named)
    BAD = [
        (["--rate", "7999"], "--rate"),
        (["--rate", "384001"], "--rate"),
        (["--bits", "20"], "--bits"),
        (["--float", "--bits", "16"], "--bits"),
        (["--seconds", "0"], "--seconds"),
        (["--seconds", "1/2"], "--seconds"),
        (["--seconds", "0.00006", "--rate", "8000"], "--seconds"),  # 0.48 frames
        (["--seconds", "1", "--frames", "10"], "--frames"),
        (["--frames", "99999999999999999999"], "--frames"),
        (["--freq-l", "H2"], "--freq-l"),
        (["--freq-l", "A4+120c"], "--freq-l"),
        (["--freq-r", "C#10"], "--freq-r"),
        (["--wave-l", "exp-sweep", "--freq-l", "0", "--end-freq-l", "100"], "--freq-l"),
        (["--wave-l", "exp-sweep", "--freq-l", "20", "--end-freq-l", "-20"], "--end-freq-l"),
        (["--wave-l", "lin-sweep"], "--end-freq-l"),
        (["--end-freq-r", "1000"], "--end-freq-r"),
        (["--wave-l", "brown"], "--wave-l"),
        (["--fade", "600", "--seconds", "1"], "--fade"),
        (["--dither", "tpdf", "--float"], "--dither"),
        (["--seed", "x"], "--seed"),
        (["--a4", "-440", "--freq-l", "A4"], "--a4"),
        (["--preset", "ebu", "--freq-l", "997"], "--freq-l"),
        (["--preset", "sweep", "--fade", "20"], "--fade"),
        (["--preset", "iec"], "--preset"),
        (["--freq-l", "-440", "--rate", "48000"], "--freq-l"),
        (["--wave-l", "lin-sweep", "--freq-l", "20", "--end-freq-l", "-20"], "--end-freq-l"),
        (["--wave-l", "triangle", "--freq-l", "0", "--rate", "48000"], "--freq-l"),
        (["--fade", "0.01", "--rate", "8000"], "--fade"),  # 0.08 frames
        (["--wave-l", "exp-sweep", "--freq-l", "1e300", "--end-freq-l", "1.0000000000001e300",
          "--bits", "24"], "--end-freq-l"),
        # the option parser's own refusals
        (["--preset", "ebu", "--preset", "smpte"], "--preset"),
        (["--rate", "48000", "--rate", "96000"], "--rate"),
        (["--no-such-option"], "--no-such-option"),
        (["--level-l", "4dBu"], "--level-l"),
        (["--level-l", "10dBu", "--full-scale-volts", "1.228"], "--level-l"),
        (["--level-l", "0Vrms", "--full-scale-volts", "1.228"], "--level-l"),
        (["--full-scale-volts", "-1"], "--full-scale-volts"),
        (["--preset", "jtest", "--float"], "--float"),
        (["--preset", "jtest", "--dither", "tpdf"], "--dither"),
        (["--preset", "ccif", "--rate", "32000"], "--rate"),
        (["--preset", "smpte-imd", "--level-l", "-3"], "--level-l"),
        (["--preset", "polarity", "--fade", "0"], "--fade"),
        # would pass 4 GiB: 4 GiB / (384000 x 8) is about 1398 s
        (["--rate", "384000", "--float", "--channels", "2", "--seconds", "1399"], "--seconds"),
        (["--rate", "8000", "--frames", "4294967296"], "--frames"),
    ]

    def test_bad_values_are_refused_in_one_line_and_nothing_is_written(self):
        for args, option in self.BAD:
            with self.subTest(args=args):
                out = self.path("out.wav")
                result = render(*args, "-o", out)
                self.assertEqual(result.returncode, 2, result.stderr)
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("sorvel-render: " + option + ":"), lines)
                self.assertEqual(os.listdir(self.dir), [])

    def test_the_parsers_own_refusals_are_one_line(self):
        for args, line in ((["--bits", "24", "--freq-l"], "--freq-l: needs a value"),
                           (["-o", "a.wav", "b.wav"], "b.wav: a value without an option")):
            with self.subTest(args=args):
                result = render(*args, cwd=self.dir)
                self.assertEqual(result.returncode, 2)
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("sorvel-render: " + line), lines)
                self.assertEqual(os.listdir(self.dir), [])

    def test_the_largest_file_is_accepted(self):
        """The limit is the file's, exactly: the message names it and one frame less is taken
        (checked on standard output into a reader that stops at once). At 8-bit mono an odd
        frame count would need a pad byte past the RIFF size's reach, so the limit is even."""
        result = render("--rate", "8000", "--frames", "4294967296", "-o", "-")
        limit = int(re.search(r"at most (\d+) frames", result.stderr.decode()).group(1))
        self.assertEqual(limit, 2 ** 32 - 2 - 36)
        proc = subprocess.Popen([RENDER, "--rate", "8000", "--frames", str(limit), "-o", "-"],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        header = proc.stdout.read(44)
        proc.kill()
        proc.communicate()
        self.assertEqual(int.from_bytes(header[4:8], "little"), 2 ** 32 - 2)


def stand_in_player(folder, body):
    """A copy of the renderer beside a stand-in sorvel-play, where it looks first."""
    renderer = os.path.join(folder, "sorvel-render")
    shutil.copy2(RENDER, renderer)
    player = os.path.join(folder, "sorvel-play")
    with open(player, "w") as f:
        f.write("#!/bin/sh\n" + body + "\n")
    os.chmod(player, 0o755)
    return renderer


def end_group(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.communicate()


def written_bytes(pid):
    with open(f"/proc/{pid}/io") as f:
        return int(re.search(r"wchar: (\d+)", f.read()).group(1))


class Interruptions(Workspace):
    def setUp(self):
        super().setUp()
        self.tools = tempfile.mkdtemp(prefix="sorvel-signal-tools-")
        self.addCleanup(shutil.rmtree, self.tools, True)

    def test_a_signal_mid_render_leaves_no_file(self):
        """A player that takes nothing holds the render after its first block (64 KiB) is in
        the file; then the signal comes."""
        renderer = stand_in_player(self.tools, "exec sleep 600")
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                out = self.path("long.wav")
                existing = self.path("existing.wav")
                with open(existing, "wb") as f:
                    f.write(b"old")
                proc = subprocess.Popen(
                    [renderer, "--rate", "96000", "--bits", "24", "--channels", "2",
                     "--seconds", "60", "--play", "-o", out], stderr=subprocess.PIPE,
                    start_new_session=True)
                # Whatever fails below, neither the renderer nor its player outlives the test.
                self.addCleanup(end_group, proc)
                deadline = time.monotonic() + 60
                while written_bytes(proc.pid) < 64 << 10 and time.monotonic() < deadline:
                    time.sleep(0.01)
                self.assertGreaterEqual(written_bytes(proc.pid), 64 << 10)
                os.kill(proc.pid, sig)
                proc.wait(timeout=60)
                # The renderer ended its player before it exited: nothing of the group is left.
                with self.assertRaises(ProcessLookupError):
                    os.killpg(proc.pid, 0)
                _, err = proc.communicate(timeout=60)
                self.assertEqual(proc.returncode, 130, err)
                self.assertEqual(os.listdir(self.dir), ["existing.wav"])
                os.unlink(existing)

    def test_progress_on_a_terminal_only_and_not_with_quiet(self):
        """A slow reader makes the render last about two seconds."""
        renderer = stand_in_player(
            self.tools, "while [ \"$(head -c 1048576 | wc -c)\" -gt 0 ]; do sleep 0.15; done")
        args = [renderer, "--rate", "48000", "--bits", "16", "--seconds", "120", "--play"]
        for quiet in (False, True):
            with self.subTest(quiet=quiet):
                leader, follower = pty.openpty()
                proc = subprocess.Popen(args + (["--quiet"] if quiet else []), stderr=follower)
                os.close(follower)
                shown = b""
                while True:
                    try:
                        chunk = os.read(leader, 4096)
                    except OSError:
                        break
                    if not chunk:
                        break
                    shown += chunk
                os.close(leader)
                self.assertEqual(proc.wait(timeout=60), 0)
                if quiet:
                    self.assertEqual(shown, b"")
                else:
                    self.assertRegex(shown, rb"\rsorvel-render: \d+%, \d+:\d\d left")
                    # cleared at the end: the last thing shown is a blank line, cursor at its start
                    self.assertRegex(shown, rb"\r +\r$")
        # Not a terminal: nothing.
        result = subprocess.run(args, capture_output=True, timeout=60)
        self.assertEqual((result.returncode, result.stderr), (0, b""))

    def test_a_full_disk_leaves_nothing(self):
        """A small tmpfs as root; /dev/full as a device written directly, and as standard output."""
        if os.geteuid() == 0 and shutil.which("mount"):
            mount = self.path("small")
            os.mkdir(mount)
            if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", mount]).returncode == 0:
                self.addCleanup(subprocess.run, ["umount", mount])
                out = os.path.join(mount, "big.wav")
                result = render("--rate", "48000", "--bits", "16", "--seconds", "20", "-o", out)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(b"No space left on device", result.stderr)
                self.assertEqual(os.listdir(mount), [])
        result = render("--rate", "48000", "--bits", "24", "--seconds", "2", "-o", "/dev/full")
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode().splitlines(),
                         ['sorvel-render: cannot write "/dev/full": No space left on device'])
        with open("/dev/full", "wb") as full:
            result = subprocess.run([RENDER, "--rate", "48000", "--seconds", "2", "-o", "-"],
                                    stdout=full, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"cannot write to standard output: No space left on device", result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
