# SPDX-License-Identifier: MIT
"""The player's course when things change under it: a new sound replacing the one playing, the
server going away midway, outages after which the next sound is heard whole, and no server at
all."""

import os
import signal
import subprocess
import sys
import time

from sound_check import RATE, Image, Recording, align
from playback_common import RENDER, PROBE, TEN_MS, run, as_stereo, Workspace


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

def server(action):
    """Stops or starts the private sound server, on the same socket and with the same state."""
    result = run(os.environ["SORVEL_SOUND_SERVER_CONTROL"], action)
    if result.returncode != 0:
        raise RuntimeError(f"sound server {action} failed: {result.stderr}")


class Probe:
    """sorvel-play-probe running STEPs, answering cues ("input" steps) one line at a time."""

    def __init__(self, *steps):
        self.process = subprocess.Popen([PROBE, *steps], text=True, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def line(self):
        return self.process.stdout.readline().rstrip("\n")

    def cue(self):
        self.process.stdin.write("\n")
        self.process.stdin.flush()

    def finish(self, timeout=30):
        stdout, stderr = self.process.communicate(timeout=timeout)
        return self.process.returncode, stdout.splitlines(), stderr

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.communicate()


class Outage(Workspace):
    """The server goes away and comes back on the same socket (a restart, a crash, logging out and
    in), or is started only after the player: the next Play after it is back is heard whole."""

    def setUp(self):
        super().setUp()
        self.image = self.render("a.wav", "--channels", "2", "--bits", "16", "--rate", "44100",
                                 "--seconds", "1", "--freq-l", "437", "--freq-r", "661")

    def start_probe(self, *steps):
        probe = Probe(*steps)
        self.addCleanup(probe.kill)
        return probe

    def assertNextPlayHeard(self, probe):
        with Recording() as recording:
            probe.cue()
            played, ending = probe.line(), probe.line()
        self.assertRegex(played, r"^play [\d.]+ playing=1$")
        self.assertEqual(ending, "finished")
        self.assertHeardWhole(recording.samples, Image(self.image))

    def outages(self, *seconds):
        steps = ["play", self.image, "end"] + ["input", "play", self.image, "end"] * len(seconds)
        probe = self.start_probe(*steps)
        self.assertRegex(probe.line(), r"^play [\d.]+ playing=1$")
        self.assertEqual(probe.line(), "finished")
        for gone in seconds:
            with self.subTest(outage_seconds=gone):
                server("stop")
                time.sleep(gone)
                server("start")
                self.assertNextPlayHeard(probe)
        status, rest, stderr = probe.finish()
        self.assertEqual((status, rest), (0, []), stderr)

    def test_outages_of_1_and_5_seconds(self):
        self.outages(1, 5)

    def test_outage_of_30_seconds(self):
        self.outages(30)

    def test_server_started_after_the_player(self):
        server("stop")
        probe = self.start_probe("play", self.image, "state", "input", "play", self.image, "end")
        played = probe.line()
        self.assertRegex(played, r"^play [\d.]+ playing=0$")
        self.assertLess(float(played.split()[1]), 1000)  # returns, rather than waiting
        self.assertEqual(probe.line(), "playing=0")
        server("start")
        self.assertNextPlayHeard(probe)
        status, rest, stderr = probe.finish()
        self.assertEqual((status, rest), (0, []), stderr)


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
