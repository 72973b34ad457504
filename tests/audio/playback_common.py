# SPDX-License-Identifier: MIT
"""What the playback tests share: the programs under test, a scratch folder per test with images
rendered into it, and checks of a recording against the image it should hold."""

import os
import subprocess
import tempfile
import unittest

import numpy as np

from sound_check import RATE, align

RENDER = os.environ["SORVEL_RENDER"]
PROBE = os.environ["SORVEL_PLAY_PROBE"]
PLAYER = os.environ["SORVEL_PLAY"]
TEN_MS = RATE // 100
# What an unsigned 8-bit 0x00 becomes at the sink: the bottom of the scale. An 8-bit tone rests
# above it and touches it for a few frames at its troughs; filler of 0x00 put before the tone is a
# run of hundreds of frames there, heard as a thump.
FULL_SCALE_NEGATIVE = -32768
LONGEST_TROUGH = 64  # frames at 44100 Hz (1.5 ms): longer than any trough at the levels used here


def longest_run_at_bottom(samples):
    """The most consecutive frames with a side at the bottom of the scale."""
    at_bottom = np.concatenate(([0], (samples == FULL_SCALE_NEGATIVE).any(axis=1), [0]))
    edges = np.flatnonzero(np.diff(at_bottom))
    return int((edges[1::2] - edges[::2]).max()) if len(edges) else 0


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

    def assertSilentBefore(self, recorded, image):
        """Nothing but silence reaches the sink before the image's first frame (an 8-bit stream
        must not begin with filler at the bottom of the scale)."""
        offset, first, _ = align(recorded, as_stereo(image), int(0.5 * RATE))
        before = recorded[:offset + first]
        self.assertFalse(before.any(), f"{np.count_nonzero(before.any(axis=1))} frames sound "
                         f"before the image, lowest {before.min()}")
