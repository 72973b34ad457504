# SPDX-License-Identifier: MIT
"""The program driven from outside, as a person drives it: xdotool moves the pointer to controls at
their places on the screen, clicks and types, including into the save dialog. What the private
sound server played is recorded and measured; what was saved is compared with the renderer's
image for the same settings.

Runs under scripts/with-sound-server.sh and scripts/with-xvfb.sh (DISPLAY and PULSE_SERVER set)."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "audio"))
import sound_check  # noqa: E402

APP = os.environ["SORVEL_APP"]
RENDER = os.environ["SORVEL_RENDER"]
RATE = sound_check.RATE

# Where the main window's client area lands (no window manager moves it).
ORIGIN = (207, 128)

# Points inside controls, relative to the client area: the control's place from the layout plus a
# few pixels (radio buttons are clicked on their indicator, buttons and fields near their middle).
PLAY = (240, 75)
SAVE = (240, 125)
PLAY_TIME = (40, 30)
SIXTEEN_BIT = (138, 28)
STEREO = (267, 27)
RATE_44100 = (413, 28)
LEFT_SHARP = (165, 63)
LEFT_SAWTOOTH = (128, 103)
LEFT_LEVEL = (140, 138)
RIGHT_DOUBLE = (460, 63)
RIGHT_TRIANGLE = (288, 118)
EXIT = (240, 268)


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True,
                          text=True, timeout=30).stdout


def click(point, times=1):
    xdotool("mousemove", ORIGIN[0] + point[0], ORIGIN[1] + point[1])
    xdotool("click", "--repeat", times, "--delay", 80, 1)
    time.sleep(0.15)


def windows_of(pid):
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                            capture_output=True, text=True, timeout=30)
    return set(result.stdout.split())


def render(path, *args):
    subprocess.run([RENDER, *args, "-o", path], check=True, timeout=60)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class DrivenWindow(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="sorvel-e2e-")
        self.addCleanup(shutil.rmtree, self.dir)
        self.app = subprocess.Popen([APP])
        self.addCleanup(self.stop_app)
        deadline = time.monotonic() + 20
        while not windows_of(self.app.pid):
            self.assertIsNone(self.app.poll(), "the program ended at start")
            self.assertLess(time.monotonic(), deadline, "no window appeared")
            time.sleep(0.1)
        self.main_windows = windows_of(self.app.pid)
        time.sleep(0.5)

    def stop_app(self):
        if self.app.poll() is None:
            self.app.terminate()
            try:
                self.app.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.app.kill()
                self.app.wait()

    def play_and_record(self, seconds):
        with sound_check.Recording() as recording:
            click(PLAY)
            time.sleep(seconds + 1.0)
        tone = sound_check.sounding(recording.samples)
        self.assertGreater(len(tone), 0, "nothing was heard")
        return tone

    def save_as(self, path):
        click(SAVE)
        deadline = time.monotonic() + 20
        while not (windows_of(self.app.pid) - self.main_windows):
            self.assertLess(time.monotonic(), deadline, "no save dialog appeared")
            time.sleep(0.1)
        dialog = sorted(windows_of(self.app.pid) - self.main_windows)[0]
        time.sleep(0.5)
        # The pointer over the dialog gives it the keyboard; its name field has the focus and
        # holds the initial name, which the path typed here replaces.
        xdotool("mousemove", "--window", dialog, 20, 20)
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", 10, "--", path)
        xdotool("key", "Return")
        deadline = time.monotonic() + 20
        while not os.path.exists(path) or windows_of(self.app.pid) - self.main_windows:
            self.assertLess(time.monotonic(), deadline, "the file was not saved")
            time.sleep(0.1)

    def assert_tone(self, tone, channel, freq, seconds, rms=None):
        x = tone[:, channel]
        measured = sound_check.pitch(x, RATE)
        print(f"channel {channel}: {measured:.2f} Hz, {len(tone) / RATE:.3f} s, "
              f"rms {sound_check.rms(x - x.mean()):.0f}", file=sys.stderr)
        self.assertAlmostEqual(measured, freq, delta=freq * 0.002, msg=f"channel {channel}")
        self.assertAlmostEqual(len(tone) / RATE, seconds, delta=0.03)
        if rms is not None:
            self.assertAlmostEqual(sound_check.rms(x - x.mean()), rms, delta=rms * 0.02)

    def test_play_and_save_as_a_person_does(self):
        # The start state: 440 Hz sine at -10 dB, 8-bit mono, 22050 Hz, 3 s.
        tone = self.play_and_record(3)
        amp = 10 ** -0.5
        for side in (0, 1):  # mono reaches both sides
            self.assert_tone(tone, side, 440.0, 3.0, rms=127 * amp * 256 / np.sqrt(2))
        first = os.path.join(self.dir, "first.wav")
        self.save_as(first)
        expected = os.path.join(self.dir, "expected-first.wav")
        render(expected)
        self.assertEqual(read(first), read(expected))

        # Format, waveform, level, channel mode and steps, all by pointer and keyboard.
        click(SIXTEEN_BIT)
        click(STEREO)
        click(RATE_44100)
        click(PLAY_TIME)
        xdotool("key", "Up")  # the open list: one item up from "3"
        xdotool("key", "Return")
        time.sleep(0.2)
        click(LEFT_SHARP, times=2)
        click(LEFT_SAWTOOTH)
        click(LEFT_LEVEL, times=3)
        xdotool("key", "ctrl+a")
        xdotool("type", "--", "-6")
        click(RIGHT_DOUBLE)
        click(RIGHT_TRIANGLE)

        tone = self.play_and_record(2)
        self.assert_tone(tone, 0, 493.88, 2.0, rms=32767 * 10 ** (-6 / 20) / np.sqrt(3))
        self.assert_tone(tone, 1, 880.0, 2.0, rms=32767 * amp / np.sqrt(3))
        second = os.path.join(self.dir, "second")
        self.save_as(second)
        expected = os.path.join(self.dir, "expected-second.wav")
        render(expected, "--channels", "2", "--bits", "16", "--rate", "44100", "--seconds", "2",
               "--freq-l", "493.88", "--wave-l", "sawtooth", "--level-l", "-6",
               "--freq-r", "880", "--wave-r", "triangle")
        self.assertEqual(read(second), read(expected))

        # A second Play with nothing changed plays the same image again.
        tone = self.play_and_record(2)
        self.assert_tone(tone, 0, 493.88, 2.0)
        self.assertIsNone(self.app.poll())

        # "終了" ends the program cleanly (a sanitizer build would fail the exit status here).
        click(EXIT)
        self.assertEqual(self.app.wait(timeout=20), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
