# SPDX-License-Identifier: MIT
"""What `sorvel-render --play` says about its player: only a tone heard to the end is status 0;
every failure of the player (its own "not an image", a crash, an unknown status) is status 3 with
a one-line note, never one of the renderer's own statuses (1 a failed build, 2 a usage error).

Stand-in players are small scripts put beside a copy of the renderer, where it looks first. The
real player runs under a private sound server (SORVEL_PULSE_PID set), started by a parent whose
SIGCHLD is ignored, as some service managers and shells leave it."""

import os
import shutil
import signal
import subprocess
import tempfile
import unittest

RENDER = os.environ["SORVEL_RENDER"]


def run_render(render, *args, ignore_sigchld=False):
    def child_setup():
        if ignore_sigchld:
            signal.signal(signal.SIGCHLD, signal.SIG_IGN)

    return subprocess.run([render, "--seconds", "1", "--play", *args], capture_output=True,
                          text=True, timeout=60, preexec_fn=child_setup)


class StandInPlayer(unittest.TestCase):
    # (what the stand-in does, expected status, expected note on the last line or None)
    CASES = [
        ("cat >/dev/null; exit 0", 0, None),
        ("cat >/dev/null; echo 'sorvel-render: no sound output takes the tone; nothing was "
         "played' >&2; exit 3", 3,
         "sorvel-render: no sound output takes the tone; nothing was played"),
        ("cat >/dev/null; exit 2", 3,
         "sorvel-render: the player failed with status 2; nothing was played"),
        ("cat >/dev/null; exit 1", 3,
         "sorvel-render: the player failed with status 1; nothing was played"),
        ("kill -KILL $$", 3, "sorvel-render: the player was ended by signal 9; nothing was played"),
        ("exit 0", 0, None),  # gone before reading: the renderer must not die of SIGPIPE
    ]

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="sorvel-player-status-")
        self.addCleanup(shutil.rmtree, self.dir)
        self.render = os.path.join(self.dir, "sorvel-render")
        shutil.copy2(RENDER, self.render)

    def stand_in(self, body):
        player = os.path.join(self.dir, "sorvel-play")
        with open(player, "w") as f:
            f.write("#!/bin/sh\n" + body + "\n")
        os.chmod(player, 0o755)

    def test_statuses_map_onto_the_renderers(self):
        for body, status, note in self.CASES:
            for ignore_sigchld in (False, True):
                with self.subTest(player=body, ignore_sigchld=ignore_sigchld):
                    self.stand_in(body)
                    result = run_render(self.render, ignore_sigchld=ignore_sigchld)
                    self.assertEqual(result.returncode, status, result.stderr)
                    lines = result.stderr.splitlines()
                    if note is None:
                        self.assertEqual(lines, [])
                    else:
                        self.assertEqual(lines, [note])

    def test_player_started_ahead_is_ended_silently_when_nothing_comes_to_play(self):
        # The player starts while the tone is built; when the file then cannot be written, it is
        # ended without the complaint it would make about an empty input.
        self.stand_in("cat >/dev/null; echo 'sorvel-render: no image' >&2; exit 2")
        target = os.path.join(self.dir, "no-such-folder", "tone.wav")
        result = run_render(self.render, "-o", target)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        self.assertNotIn("no image", result.stderr)

    def test_missing_player(self):
        result = run_render(self.render)
        self.assertEqual(result.returncode, 3)
        self.assertEqual(result.stderr.splitlines(),
                         ["sorvel-render: the player program sorvel-play is missing; "
                          "nothing was played"])


class RealPlayer(unittest.TestCase):
    def test_heard_to_the_end_with_sigchld_ignored(self):
        self.assertIn("SORVEL_PULSE_PID", os.environ, "run under scripts/with-sound-server.sh")
        result = run_render(RENDER, ignore_sigchld=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
