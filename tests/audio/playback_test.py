"""Playback through a real private PulseAudio server, recorded from the null sink's monitor.

Classes that need a server are run by ctest under scripts/with-sound-server.sh, one server per
ctest entry; NoServer runs without one. sorvel-render writes the reference images (-o) and plays
them (--play); sorvel-play-probe drives the player for replacement and server loss."""

import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import numpy as np

from sound_check import RATE, Image, Recording, align, pitch, rms, sounding

RENDER = os.environ["SORVEL_RENDER"]
PROBE = os.environ["SORVEL_PLAY_PROBE"]
TEN_MS = RATE // 100


def run(*args, timeout=60, **kwargs):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=timeout, **kwargs)


def as_stereo(image):
    return np.column_stack([image.channel(0), image.channel(1)])


class Workspace(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="sorvel-playback-")
        self.addCleanup(self._dir.cleanup)

    def path(self, name):
        return os.path.join(self._dir.name, name)

    def render(self, name, *settings):
        out = self.path(name)
        result = run(RENDER, *settings, "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        return out

    def assertHeardWhole(self, recorded, image, anchor_seconds=0.5):
        """The recording holds the image bit for bit from within its first 10 ms to its very last
        frame, and nothing sounds after it."""
        reference = as_stereo(image)
        found = align(recorded, reference, int(anchor_seconds * RATE))
        self.assertIsNotNone(found, "the image is not in the recording")
        offset, first, end = found
        self.assertLessEqual(first, TEN_MS, f"the first {first} frames are missing")
        self.assertEqual(end, len(reference), f"cut after {end / RATE:.4f} s")
        self.assertFalse(recorded[offset + end:].any(), "sound after the end of the image")
        return offset


class FormatsPlay(Workspace):
    """Every image format plays at its own pitch, length and level, left and right apart."""

    FORMATS = [(c, b, r) for c in (1, 2) for b in (8, 16) for r in (22050, 44100)]
    LEFT_HZ, RIGHT_HZ = 437.0, 1013.0  # no whole number of periods in a short stretch

    def test_every_format_through_render_play(self):
        for channels, bits, rate in self.FORMATS:
            with self.subTest(channels=channels, bits=bits, rate=rate):
                settings = ["--channels", str(channels), "--bits", str(bits), "--rate", str(rate),
                            "--seconds", "1", "--freq-l", str(self.LEFT_HZ), "--level-l", "-6",
                            "--freq-r", str(self.RIGHT_HZ), "--level-r", "-14"]
                out = self.path(f"{channels}-{bits}-{rate}.wav")
                with Recording() as recording:
                    result = run(RENDER, "--play", *settings, "-o", out)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.check(recording.samples, Image(out))

    def check(self, recorded, image):
        heard = sounding(recorded)
        length = len(heard) / RATE
        print(f"  {image.channels} ch {8 * image.width:2d} bit {image.rate} Hz: "
              f"length {length:.4f} s of {image.seconds:.4f}", end="", file=sys.stderr)
        self.assertAlmostEqual(length, image.seconds, delta=0.010)
        for c in (0, 1):
            expected_hz = self.LEFT_HZ if c == 0 or image.channels == 1 else self.RIGHT_HZ
            measured_hz = pitch(heard[:, c], RATE)
            level, expected_level = rms(heard[:, c]), rms(image.channel(c))
            peak, expected_peak = np.abs(heard[:, c]).max(), np.abs(image.channel(c)).max()
            print(f"; {'LR'[c]} {measured_hz:.2f} Hz rms {level:.0f}/{expected_level:.0f} "
                  f"peak {peak}/{expected_peak}", end="", file=sys.stderr)
            self.assertAlmostEqual(measured_hz / expected_hz, 1, delta=0.002)
            self.assertAlmostEqual(level / expected_level, 1, delta=0.02)
            self.assertAlmostEqual(peak / expected_peak, 1, delta=0.03)
        print(file=sys.stderr)
        if image.rate == RATE:  # no resampling in the server: the samples arrive untouched
            self.assertHeardWhole(recorded, image)


class Replacement(Workspace):
    def test_new_sound_replaces_the_old_from_its_beginning(self):
        first = self.render("a.wav", "--channels", "2", "--bits", "16", "--rate", "44100",
                            "--seconds", "3", "--freq-l", "437", "--freq-r", "443")
        second = self.render("b.wav", "--channels", "2", "--bits", "16", "--rate", "44100",
                             "--seconds", "1", "--freq-l", "877", "--freq-r", "661",
                             "--level-r", "-3")
        with Recording() as recording:
            result = run(PROBE, "play", first, "sleep", "500", "play", second, "end")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines()[-1], "finished")
        recorded = recording.samples
        a, b = as_stereo(Image(first)), as_stereo(Image(second))

        found = align(recorded, a, int(0.1 * RATE))
        self.assertIsNotNone(found, "the first tone was not heard")
        a_offset, a_first, a_end = found
        self.assertLessEqual(a_first, TEN_MS)
        heard_a = a_end / RATE
        self.assertGreater(heard_a, 0.3)
        self.assertLess(heard_a, 1.0)

        b_offset = self.assertHeardWhole(recorded, Image(second))
        switch, b_start = a_offset + a_end, b_offset
        gap = recorded[switch:b_start]
        print(f"  first tone heard {heard_a:.4f} s, then {len(gap) / RATE * 1000:.1f} ms of "
              f"silence, then the second tone whole", file=sys.stderr)
        self.assertGreaterEqual(b_start, switch, "the two tones overlap")
        self.assertFalse(gap.any(), "something sounds between the two tones")
        self.assertLess(len(gap) / RATE, 0.2)


class ServerLoss(Workspace):
    """The server goes away in the middle of a 3 s tone."""

    def kill_server_after(self, process, seconds):
        time.sleep(seconds)
        os.kill(int(os.environ["SORVEL_PULSE_PID"]), signal.SIGTERM)
        killed = time.monotonic()
        stdout, stderr = process.communicate(timeout=30)
        return stdout, stderr, time.monotonic() - killed

    def test_render_play_ends_with_a_note(self):
        process = subprocess.Popen([RENDER, "--play", "--seconds", "3"], text=True,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        _, stderr, after = self.kill_server_after(process, 0.8)
        self.assertEqual(process.returncode, 3, stderr)
        self.assertIn("sorvel-render: the sound output failed before the end", stderr)
        self.assertLess(after, 5)

    def test_player_goes_on_silently(self):
        image = self.render("a.wav", "--seconds", "3")
        process = subprocess.Popen(
            [PROBE, "play", image, "end", "play", image, "state", "sleep", "300", "state"],
            text=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        stdout, stderr, _ = self.kill_server_after(process, 0.8)
        self.assertEqual(process.returncode, 0, stderr)
        lines = stdout.splitlines()
        self.assertRegex(lines[0], r"^play [\d.]+ playing=1$")
        self.assertEqual(lines[1], "interrupted")
        self.assertRegex(lines[2], r"^play [\d.]+ playing=0$")
        self.assertEqual(lines[3:], ["playing=0", "playing=0"])


class NoServer(Workspace):
    """No sound server at all: nothing is played, nothing waits, the program goes on."""

    def setUp(self):
        super().setUp()
        runtime = self.path("runtime")
        os.mkdir(runtime, 0o700)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=runtime,
                        PULSE_SERVER="unix:" + os.path.join(runtime, "absent"))
        self.env.pop("SORVEL_PULSE_PID", None)

    def test_render_play_returns_with_a_note_and_still_writes(self):
        out = self.path("played.wav")
        started = time.monotonic()
        result = run(RENDER, "--play", "--bits", "16", "-o", out, env=self.env, timeout=30)
        took = time.monotonic() - started
        self.assertEqual(result.returncode, 3, result.stderr)
        self.assertEqual(result.stderr.splitlines()[-1],
                         "sorvel-render: no sound output takes the tone; nothing was played")
        self.assertLess(took, 5)
        reference = self.render("reference.wav", "--bits", "16")
        with open(out, "rb") as played, open(reference, "rb") as written:
            self.assertEqual(played.read(), written.read())

    def test_player_returns_at_once_and_goes_on(self):
        image = self.render("a.wav", "--seconds", "30", "--channels", "2", "--bits", "16",
                            "--rate", "44100")
        result = run(PROBE, "play", image, "sleep", "200", "state", "play", image, "state",
                     env=self.env, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        for line in (lines[0], lines[2]):
            self.assertRegex(line, r"^play [\d.]+ playing=0$")
            self.assertLess(float(line.split()[1]), 1000)  # returns, rather than waiting
        self.assertEqual([lines[1], lines[3]], ["playing=0", "playing=0"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
