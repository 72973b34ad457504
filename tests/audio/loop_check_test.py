# SPDX-License-Identifier: MIT
"""The loop checker itself, on made-up recordings: it must find each lost, repeated or silenced
frame, and must not take the fade at the stop, or noise that happens to match, for one."""

import unittest

import numpy as np

from loop_check import discontinuities


class Discontinuities(unittest.TestCase):
    def setUp(self):
        rng = np.random.default_rng(1)
        self.period = rng.integers(-20000, 20000, size=(44100, 2)).astype(np.int16)
        self.loop = np.concatenate([self.period] * 3)

    def recorded(self, loop):
        """Silence, the loop, a 20 ms fade of what would have come next, silence."""
        silence = np.zeros((1000, 2), np.int16)
        gain = np.linspace(1, 0, 882)[:, None]
        fade = (self.period[:882] * gain).round().astype(np.int16)
        return np.concatenate([silence, loop, fade, silence])

    def test_counts_each_fault_and_nothing_else(self):
        silenced = self.loop.copy()
        silenced[90000:90100] = 0
        cases = {
            "clean": (self.loop, 0),
            "a frame lost": (np.delete(self.loop, 50000, axis=0), 1),
            "ten frames repeated": (np.insert(self.loop, 70000, self.loop[69990:70000], axis=0), 1),
            "silence in place of frames": (silenced, 1),
            # After the lost frame, original frame 100000 stands at 99999: the ten before it again.
            "lost, then repeated": (np.insert(np.delete(self.loop, 20000, axis=0), 99999,
                                              self.loop[99990:100000], axis=0), 2),
        }
        for name, (loop, faults) in cases.items():
            with self.subTest(name):
                count, first, end = discontinuities(self.recorded(loop), self.period)
                self.assertEqual(count, faults)
                self.assertEqual(first, 1000)


if __name__ == "__main__":
    unittest.main()
