# SPDX-License-Identifier: MIT
"""A play stopped from outside: the renderer ended by a signal (as `kill`, a shell's Ctrl+C or a
script's timeout would) takes its player with it. The sound ends within a short time of the
signal, fading instead of cutting off, the player is gone and nothing is written after the
renderer has ended."""

import os
import signal
import subprocess
import sys
import time

import numpy as np

from sound_check import RATE, Recording
from playback_common import RENDER, Workspace

# The window's formats go through the image the window builds, anything else through the test-
# signal renderer: a tone of each, ten seconds long, stopped two seconds in.
PATHS = {
    "window": ["--channels", "2", "--bits", "16", "--rate", "22050", "--freq-l", "437",
               "--freq-r", "661", "--level-l", "-6", "--level-r", "-6"],
    "signal": ["--channels", "2", "--bits", "24", "--rate", "48000", "--freq-l", "437",
               "--freq-r", "661", "--level-l", "-6", "--level-r", "-6"],
}
SIGNALS = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGKILL]
# From the signal to the last sound at the sink's monitor: the player's 100 ms, plus what the
# server holds past the point being heard (PipeWire's test graph runs in cycles of 186 ms, see
# scripts/with-sound-server.sh) and the recorder's own 20 ms.
SERVER_SLACK = {"pulseaudio": 0.05, "pipewire": 0.4}
LOUD = 0.25 * 0.5 * 32768  # a quarter of the tone's peak (-6 dBFS)


def frames_recorded(recording):
    return os.path.getsize(recording._file.name) // 4


def last_loud(samples):
    loud = np.nonzero(np.abs(samples).max(axis=1) > 64)[0]
    return int(loud[-1]) + 1 if len(loud) else 0


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(p) for p in f.read().split()]
    except OSError:
        return []


def gone(pid):
    """Ended (a zombie left to an init that does not reap counts as ended)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


class StopWithCaller(Workspace):
    def test_renderer_signalled_alone(self):
        server = os.environ.get("SORVEL_SOUND_SERVER", "pulseaudio")
        allowed = 0.1 + SERVER_SLACK[server]
        for path, settings in PATHS.items():
            for sig in SIGNALS:
                with self.subTest(path=path, signal=sig.name):
                    self.stop_and_check(settings, sig, allowed)

    def stop_and_check(self, settings, sig, allowed):
        with Recording() as recording:
            # A session of its own: the signal goes to the renderer alone, not to a group.
            process = subprocess.Popen([RENDER, "--play", "--seconds", "10", *settings],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                       start_new_session=True)
            time.sleep(2)
            players = children(process.pid)
            self.assertEqual(len(players), 1, "one player")
            at_signal = frames_recorded(recording)
            process.send_signal(sig)
            # The player shares the renderer's standard error: its end is the pipe's end.
            _, stderr = process.communicate(timeout=5)
            time.sleep(0.5)
        samples = recording.samples
        self.assertEqual(process.returncode, -9 if sig == signal.SIGKILL else 130)
        self.assertEqual(stderr.decode(), "", "nothing written")
        self.assertTrue(gone(players[0]), "the player is still there")
        end = last_loud(samples)
        after = (end - at_signal) / RATE
        # The last 2 ms before silence: faded well below the tone.
        tail = np.abs(samples[max(0, end - RATE // 500):end]).max()
        print(f"  {sig.name}: sound ended {after * 1000:.0f} ms after the signal, last 2 ms "
              f"peak {tail / 16384:.3f} of the tone's", file=sys.stderr)
        self.assertGreater(at_signal, 0)
        self.assertLess(after, allowed, "the sound went on")
        self.assertLess(tail, LOUD, "cut off, not faded")
