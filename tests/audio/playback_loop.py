# SPDX-License-Identifier: MIT
"""--play --loop: the period joins itself without a step for as long as it plays, with the
machine busy or not, and Ctrl+C ends it within a short time with a fade."""

import os
import subprocess
import sys
import time

import numpy as np

from loop_check import discontinuities, play_loop
from playback_common import RENDER, Workspace
from playback_stop import SERVER_SLACK
from sound_check import RATE, Recording, rms

LOUD = 0.25 * 0.5 * 32768  # a quarter of the tone's peak (-6 dBFS)


class LoopCheck(Workspace):
    def check(self, samples, period, process, stderr, at_signal, seconds):
        self.assertEqual(process.returncode, 130, stderr)
        self.assertEqual(stderr, "sorvel-render: --loop: the left channel plays 437.000000 Hz, 437 "
                         "cycles in each 44100-frame loop\nsorvel-render: --loop: the right channel "
                         "plays 660.000000 Hz, 660 cycles in each 44100-frame loop\n")
        count, first, end = discontinuities(samples, period)
        played = (end - first) / RATE
        ended_after = (end - at_signal) / RATE
        tail = np.abs(samples[end: end + RATE // 10]).max(initial=0)
        print(f"  {played:.2f} s looped, {count} discontinuities; the loop's last exact frame "
              f"{ended_after * 1000:.0f} ms after Ctrl+C, at most {tail / 16384:.2f} of the "
              f"tone's peak after it", file=sys.stderr)
        self.assertEqual(count, 0)
        self.assertGreater(played, seconds - 1.5)
        # The fade: what follows the loop's last exact frame falls off at once, and then silence.
        self.assertFalse(samples[end + RATE // 20:].any(), "sound after the fade")
        self.assertLess(ended_after, 0.1 + SERVER_SLACK[os.environ.get("SORVEL_SOUND_SERVER", "pulseaudio")])



class Loop(LoopCheck):
    def test_refused_before_anything_plays(self):
        """One line naming the option, status 2, and no player started (it would name itself)."""
        cases = [
            (["--loop"], "--loop: plays until stopped; it needs --play"),
            (["--play", "--loop", "-o", self.path("x.wav")], "--loop: plays until stopped and "
             "writes no file; leave out -o"),
            (["--play", "--loop", "--wave-r", "lin-sweep", "--end-freq-r", "900", "--channels",
              "2"], "--loop: --wave-r lin-sweep cannot repeat without a step; only tones and signals made periodic by --period loop"),
            (["--play", "--loop", "--wave-l", "white"],
             "--loop: --wave-l white cannot repeat without a step; only tones and signals made periodic by --period loop"),
            (["--play", "--loop", "--preset", "sweep"],
             "--loop: --preset sweep cannot repeat without a step; only tones and signals made periodic by --period loop"),
            (["--play", "--device", "no-such-sink", "--seconds", "1"],
             '--device: no sink is named "no-such-sink" (--list-devices lists them); nothing '
             "was played"),
            (["--device", "out", "-o", self.path("y.wav")], "--device: chooses where --play plays"),
        ]
        for args, line in cases:
            with self.subTest(args=args):
                result = subprocess.run([RENDER, *args], capture_output=True, text=True, timeout=30)
                self.assertEqual((result.returncode, result.stderr), (2, f"sorvel-render: {line}\n"))
                self.assertFalse(os.path.exists(self.path("x.wav")) or os.path.exists(self.path("y.wav")))

    def test_tones_snap_to_whole_cycles_of_the_loop(self):
        """466.16 Hz fits 1398.48 cycles into 3 s: it plays the nearest whole number, 1398."""
        process = subprocess.Popen([RENDER, "--play", "--loop", "--seconds", "3", "--freq-l",
                                    "466.16"], stderr=subprocess.PIPE, text=True,
                                   start_new_session=True)
        line = process.stderr.readline()
        process.send_signal(subprocess.signal.SIGTERM)
        process.communicate(timeout=10)
        self.assertEqual(line, "sorvel-render: --loop: the only channel plays 466.000000 Hz, 1398 "
                         "cycles in each 66150-frame loop\n")
        self.assertEqual(process.returncode, 130)

    def test_loops_until_ctrl_c(self):
        self.check(*play_loop(RENDER, 4, self._dir.name), 4)

    def test_periodic_noise_loops_on_its_period(self):
        """White noise made periodic by --period repeats sample for sample, round and round."""
        settings = ["--channels", "2", "--bits", "16", "--rate", "44100", "--seconds", "1",
                    "--wave-l", "white", "--wave-r", "white", "--seed", "7", "--period", "44100"]
        samples, period, process, stderr, _ = play_loop(RENDER, 3, self._dir.name,
                                                        settings=settings)
        self.assertEqual(process.returncode, 130, stderr)
        self.assertIn("--loop: the signal repeats every 44100 frames (--period)\n", stderr)
        count, first, end = discontinuities(samples, period)
        self.assertEqual(count, 0)
        self.assertGreater((end - first) / RATE, 1.5)


    def test_channel_identification_loops_and_names_its_turns_again(self):
        """A stereo cycle of turns (5 s) played past its end: it joins itself, and the turns are
        named again as the cycle starts over."""
        settings = ["--layout", "stereo", "--preset", "channel-id", "--rate", "44100",
                    "--bits", "16"]
        samples, period, process, stderr, _ = play_loop(RENDER, 6.5, self._dir.name,
                                                        settings=settings)
        self.assertEqual(process.returncode, 130, stderr)
        turns = [line for line in stderr.splitlines() if "(channel" in line]
        self.assertEqual(turns[:3], ["front left (channel 1)", "front right (channel 2)",
                                     "front left (channel 1)"])
        count, first, end = discontinuities(samples, period)
        self.assertEqual(count, 0)
        self.assertGreater((end - first) / RATE, 5.5)


class LoopUnderLoad(LoopCheck):
    """A minute of looping while two processes keep both cores busy (bench/audio/loop_glitches.py
    runs the same for as long as asked)."""

    def test_a_minute_with_both_cores_busy(self):
        busy = [subprocess.Popen(["yes"], stdout=subprocess.DEVNULL) for _ in range(2)]
        try:
            result = play_loop(RENDER, 60, self._dir.name)
        finally:
            for process in busy:
                process.kill()
                process.wait()
        self.check(*result, 60)


class Devices(Workspace):
    def test_lists_the_sinks_and_plays_on_the_one_chosen(self):
        result = subprocess.run(["pactl", "load-module", "module-null-sink", "sink_name=second",
                                 "sink_properties=device.description=Second", "rate=44100",
                                 "channels=2"], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.addCleanup(subprocess.run, ["pactl", "unload-module", result.stdout.strip()])
        deadline = time.monotonic() + 10
        while True:
            listed = subprocess.run([RENDER, "--list-devices"], capture_output=True, text=True)
            self.assertEqual(listed.returncode, 0, listed.stderr)
            sinks = dict(line.split("\t", 1) for line in listed.stdout.splitlines())
            if "second" in sinks or time.monotonic() > deadline:
                break
            time.sleep(0.05)
        self.assertEqual(sinks.get("second"), "Second")
        self.assertIn("out", sinks)
        with Recording(sink="second") as second, Recording() as default:
            played = subprocess.run([RENDER, "--play", "--device", "second", "--seconds", "1"],
                                    capture_output=True, text=True, timeout=30)
        self.assertEqual(played.returncode, 0, played.stderr)
        self.assertGreater(rms(second.samples), 1000, "not heard on the chosen sink")
        self.assertFalse(default.samples.any(), "heard on the default sink")

