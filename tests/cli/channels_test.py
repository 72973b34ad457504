# SPDX-License-Identifier: MIT
"""More than two channels from the command line: every layout read back by sox and libsndfile with
its channel mask and each channel's own signal in its place; the per-channel options and their
left/right spellings; channel identification, whose noise lies in one channel per turn; and the
refusals of layouts and channel numbers."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

import numpy as np

RENDER = os.environ["SORVEL_RENDER"]

# name, channels, mask, speaker names in channel order
LAYOUTS = [
    ("mono", 1, 0x4, ["front center"]),
    ("stereo", 2, 0x3, ["front left", "front right"]),
    ("2.1", 3, 0xB, ["front left", "front right", "LFE"]),
    ("quad", 4, 0x33, ["front left", "front right", "rear left", "rear right"]),
    ("5.1", 6, 0x3F, ["front left", "front right", "front center", "LFE", "rear left",
                      "rear right"]),
    ("5.1-side", 6, 0x60F, ["front left", "front right", "front center", "LFE", "side left",
                            "side right"]),
    ("7.1", 8, 0x63F, ["front left", "front right", "front center", "LFE", "rear left",
                       "rear right", "side left", "side right"]),
]


def render(*args):
    return subprocess.run([RENDER, *args], capture_output=True, timeout=300)


def channel_option(option, c):
    """The option of channel c (from 1) as the per-channel syntax spells it."""
    return f"--{option}-{c}"


def sox_samples(path, channels):
    raw = subprocess.run(["sox", path, "-t", "f32", "-"], capture_output=True, check=True).stdout
    return np.frombuffer(raw, dtype="<f4").astype(np.float64).reshape(-1, channels)


def libsndfile_samples(path, channels, folder):
    """The samples as libsndfile reads them, converted by it to raw 32-bit integers (its float
    output would be normalised to full scale)."""
    raw = os.path.join(folder, "libsndfile.raw")
    subprocess.run(["sndfile-convert", "-pcm32", path, raw], check=True, capture_output=True)
    data = np.fromfile(raw, dtype="<i4").astype(np.float64) / 2 ** 31
    os.remove(raw)
    return data.reshape(-1, channels)


def main_frequency(x, rate):
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
    return np.argmax(spectrum) * rate / len(x)


class Workspace(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="sorvel-channels-test-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)


class LayoutsReadBack(Workspace):
    def test_every_layout_reads_back_with_its_mask_and_channels_in_place(self):
        """Each channel gets a tone of its own (250 Hz x its number) through the per-channel
        options; sox and libsndfile must find each one in its own channel, and libsndfile the
        layout's mask."""
        rate = 48000
        for name, channels, mask, _ in LAYOUTS:
            with self.subTest(layout=name):
                out = self.path(f"{name}.wav")
                args = ["--layout", name, "--bits", "24", "--rate", str(rate), "--frames", "4800"]
                for c in range(1, channels + 1):
                    args += [channel_option("freq", c), str(250 * c),
                             channel_option("level", c), "-6"]
                result = render(*args, "-o", out)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(os.path.getsize(out), 80 + 4800 * 3 * channels)
                soxi = subprocess.run(["soxi", out], capture_output=True, text=True, check=True)
                self.assertRegex(soxi.stdout, rf"Channels\s*: {channels}\n")
                info = subprocess.run(["sndfile-info", out], capture_output=True, text=True,
                                      check=True).stdout
                self.assertRegex(info, rf"Channels    : {channels}\n")
                self.assertRegex(info, r"Channel Mask\s*: 0x%X " % mask)
                for reader, x in (("sox", sox_samples(out, channels)),
                                  ("libsndfile", libsndfile_samples(out, channels, self.dir))):
                    self.assertEqual(x.shape, (4800, channels), reader)
                    for c in range(channels):
                        self.assertAlmostEqual(main_frequency(x[:, c], rate), 250 * (c + 1),
                                               delta=5, msg=f"{reader} channel {c + 1}")
                        self.assertAlmostEqual(np.max(np.abs(x[:, c])), 0.5, delta=0.01)

    def test_counts_alone_take_the_standard_layout(self):
        for channels, mask in [(3, 0xB), (4, 0x33), (5, 0x37), (6, 0x3F), (7, 0x70F), (8, 0x63F)]:
            with self.subTest(channels=channels):
                out = self.path(f"{channels}.wav")
                result = render("--channels", str(channels), "--bits", "16", "--frames", "100",
                                "-o", out)
                self.assertEqual(result.returncode, 0, result.stderr)
                info = subprocess.run(["sndfile-info", out], capture_output=True, text=True,
                                      check=True).stdout
                self.assertRegex(info, r"Channel Mask\s*: 0x%X " % mask)


class ChannelOptions(Workspace):
    def same_bytes(self, a, b):
        first = render(*a, "-o", "-")
        second = render(*b, "-o", "-")
        self.assertEqual((first.returncode, second.returncode), (0, 0), first.stderr + second.stderr)
        self.assertEqual(first.stdout, second.stdout, (a, b))

    def test_left_and_right_are_channels_1_and_2_with_the_same_bytes(self):
        window = ["--channels", "2", "--bits", "16", "--rate", "44100", "--seconds", "1"]
        signal = ["--channels", "2", "--bits", "24", "--rate", "48000", "--seconds", "0.5"]
        for base in (window, signal):
            with self.subTest(base=base[5]):
                self.same_bytes(base + ["--freq-l", "1000", "--wave-r", "triangle",
                                        "--level-r", "-3", "--harmonics-l",
                                        "100,50,0,0,0,0,0,0,0,0"],
                                base + ["--freq-1", "1000", "--wave-2", "triangle",
                                        "--level-2", "-3", "--harmonics-1",
                                        "100,50,0,0,0,0,0,0,0,0"])
        # Naming the layout mono and stereo have anyway changes nothing, not even the header.
        self.same_bytes(window, window + ["--layout", "stereo"])
        self.same_bytes(["--bits", "16"], ["--bits", "16", "--layout", "mono"])

    def test_unset_channels_of_more_than_two_are_silent_and_set_ones_play(self):
        out = self.path("six.wav")
        result = render("--layout", "5.1", "--bits", "16", "--rate", "48000", "--frames", "4800",
                        "--wave-4", "pink", "--level-4", "-20", "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        x = sox_samples(out, 6)
        rms = np.sqrt(np.mean(x ** 2, axis=0))
        # Only 4 (LFE) is set: pink noise at -20 dB RMS, which AES17 puts 3 dB above a plain RMS.
        self.assertEqual(np.count_nonzero(x[:, [0, 1, 2, 4, 5]]), 0)
        self.assertAlmostEqual(20 * np.log10(rms[3]) + 3.01, -20, delta=1)


    def test_one_channel_of_periodic_noise_beside_silent_ones(self):
        """The level calibration of a speaker: periodic pink noise in one channel of 5.1."""
        out = self.path("calibrate.wav")
        result = render("--layout", "5.1", "--bits", "16", "--rate", "48000", "--seconds", "1",
                        "--wave-3", "pink", "--freq-3", "20", "--end-freq-3", "20000",
                        "--level-3", "-20", "--period", "16384", "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        x = sox_samples(out, 6)
        self.assertEqual(np.count_nonzero(x[:, [0, 1, 3, 4, 5]]), 0)
        np.testing.assert_array_equal(x[:16384, 2], x[16384:32768, 2])
        self.assertAlmostEqual(10 * np.log10(np.mean(x[:16384, 2] ** 2)) + 3.01, -20, delta=0.1)


class ChannelIdentification(Workspace):
    def test_each_turn_is_in_its_channel_only_and_listed_in_order(self):
        rate = 8000
        for name, channels, _, speakers in [LAYOUTS[4], LAYOUTS[6]]:
            with self.subTest(layout=name):
                out = self.path(f"id-{name}.wav")
                result = render("--preset", "channel-id", "--layout", name, "--rate", str(rate),
                                "-o", out)
                self.assertEqual(result.returncode, 0, result.stderr)
                listed = result.stderr.decode().splitlines()
                self.assertEqual([line.split(" (channel")[0] for line in listed], speakers,
                                 listed)
                self.assertRegex(listed[-1], rf"\(channel {channels}\) at {2.5 * (channels - 1):.1f} s$")
                x = sox_samples(out, channels)
                turn, noise = rate * 5 // 2, 2 * rate
                # One whole cycle: a turn of noise and gap per channel, so a loop repeats it.
                self.assertEqual(len(x), channels * turn)
                for c in range(channels):
                    segment = x[c * turn:c * turn + noise]
                    energy = np.sum(segment ** 2, axis=0)
                    others = np.delete(energy, c)
                    self.assertGreater(energy[c], 0)
                    self.assertEqual(np.max(others), 0, f"turn {c + 1}")
                    # The pink preset's level holds in its band, 20 Hz to 0.45 x the rate.
                    steady = segment[rate // 10:-rate // 10, c]
                    power = np.abs(np.fft.rfft(steady)) ** 2
                    hz = np.fft.rfftfreq(len(steady), 1 / rate)
                    band = power[(hz >= 20) & (hz <= 0.45 * rate)]
                    level = 10 * np.log10(2 * np.sum(band) / len(steady) ** 2) + 3.01
                    self.assertAlmostEqual(level, -20, delta=0.5)
                    gap = x[c * turn + noise:(c + 1) * turn]
                    self.assertEqual(np.count_nonzero(gap), 0)


class Refusals(Workspace):
    BAD = [
        (["--layout", "5.1", "--channels", "2"], "--layout"),
        (["--layout", "7.1", "--channels", "6"], "--layout"),
        (["--layout", "5.2"], "--layout"),
        (["--layout", "Stereo"], "--layout"),
        (["--channels", "9"], "--channels"),
        (["--channels", "0"], "--channels"),
        (["--freq-3", "1000"], "--freq-3"),
        (["--layout", "quad", "--wave-5", "pink"], "--wave-5"),
        (["--layout", "5.1", "--level-8", "-6"], "--level-8"),
        (["--channels", "2", "--harmonics-3", "100,0,0,0,0,0,0,0,0,0"], "--harmonics-3"),
        (["--layout", "5.1", "--freq-3", "x"], "--freq-3"),
        (["--preset", "channel-id", "--seconds", "4"], "--seconds"),
        (["--preset", "channel-id", "--layout", "5.1", "--wave-5", "white"], "--wave-5"),
    ]

    def test_bad_layouts_and_channel_numbers_are_refused_in_one_line(self):
        for args, option in self.BAD:
            with self.subTest(args=args):
                out = self.path("out.wav")
                result = render(*args, "-o", out)
                self.assertEqual(result.returncode, 2, result.stderr)
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("sorvel-render: " + option + ":"), lines)
                self.assertEqual(os.listdir(self.dir), [])

    def test_help_says_what_an_unset_channel_plays(self):
        text = render("--help").stdout.decode()
        self.assertIn("--layout", text)
        self.assertIn("--freq-N", text)
        self.assertRegex(text, r"with more than\s+two channels an unset channel is silent")


if __name__ == "__main__":
    unittest.main()
