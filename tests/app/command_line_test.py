#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Both programs answer --help and --version and refuse anything else with a short usage (exit 2).
The window's answers and refusals need no display: they are checked with none at all."""

import itertools
import os
import subprocess
import unittest

SORVEL = os.environ["SORVEL_APP"]
RENDER = os.environ["SORVEL_RENDER"]
VERSION = os.environ["SORVEL_VERSION"]


def run(program, *args, display=False):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    if display:
        env["QT_QPA_PLATFORM"] = "offscreen"
    return subprocess.run([program, *args], env=env, capture_output=True, text=True, timeout=30)


class CommandLine(unittest.TestCase):
    def test_help_and_version(self):
        for program, name in ((SORVEL, "sorvel"), (RENDER, "sorvel-render")):
            with self.subTest(program=name):
                version = run(program, "--version")
                self.assertEqual((version.returncode, version.stdout, version.stderr),
                                 (0, f"{name} {VERSION}\n", ""))
                helped = run(program, "--help")
                self.assertEqual(helped.returncode, 0, helped.stderr)
                self.assertIn("--version", helped.stdout)
                self.assertEqual(helped.stderr, "")

    def test_anything_else_is_refused_with_a_short_usage(self):
        cases = [(SORVEL, "--bogus"), (SORVEL, "tone.wav"), (SORVEL, "--help", "--version"),
                 (SORVEL, "-style", "fusion", "--bogus"), (SORVEL, "--reverse", "-x"),
                 (RENDER, "--bogus"), (RENDER, "extra")]
        for (program, *args), display in itertools.product(cases, (False, True)):
            with self.subTest(program=os.path.basename(program), args=args, display=display):
                refused = run(program, *args, display=display)
                self.assertEqual(refused.returncode, 2)
                self.assertEqual(refused.stdout, "")
                lines = refused.stderr.splitlines()
                if program == RENDER:
                    # sorvel-render refuses in one line that starts with what it refuses.
                    self.assertEqual(len(lines), 1, refused.stderr)
                    self.assertTrue(lines[0].startswith(f"sorvel-render: {args[0]}: "), lines)
                    continue
                self.assertTrue(any(line.startswith("Usage: ") for line in lines), refused.stderr)
                self.assertLessEqual(len(lines), 4, refused.stderr)

    def test_qt_options_still_reach_qt(self):
        # Qt's own options, with one dash or two and with their values, are Qt's to take: the
        # window starts, and without a display (or with an unknown platform plugin) Qt ends it
        # with its own message instead of a usage.
        cases = [("-platform", "no-such-platform"), ("-style", "fusion", "--reverse"),
                 ("--style=fusion",), ("-qwindowtitle", "--bogus"), ("-display", ":99")]
        for args in cases:
            with self.subTest(args=args):
                started = run(SORVEL, *args)
                self.assertNotEqual(started.returncode, 2, started.stderr)
                self.assertNotEqual(started.returncode, 0, started.stderr)
                self.assertNotIn("Usage: ", started.stderr)
        self.assertIn("no-such-platform", run(SORVEL, "-platform", "no-such-platform").stderr)


if __name__ == "__main__":
    unittest.main()
