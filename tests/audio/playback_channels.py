# SPDX-License-Identifier: MIT
"""Streams of more than two channels through the server: an 8-channel render played on an 8-channel
null sink whose positions are the 7.1 layout's reaches the sink's monitor sample for sample, each
channel at its own speaker, and the server reads every layout's channel map."""

import os
import subprocess
import time

import numpy as np

from playback_common import RENDER, TEN_MS, Workspace, run
from playback_identity import sorvel_streams
from sound_check import RATE, Recording, align

SINK = "out8"
# The 7.1 layout's speakers, in the names the server's tools take.
POSITIONS_71 = "front-left,front-right,front-center,lfe,rear-left,rear-right,side-left,side-right"
# name -> the server's channel map of a stream of that layout
LAYOUT_MAPS = {
    "2.1": "front-left,front-right,lfe",
    "quad": "front-left,front-right,rear-left,rear-right",
    "5.1": "front-left,front-right,front-center,lfe,rear-left,rear-right",
    "5.1-side": "front-left,front-right,front-center,lfe,side-left,side-right",
    "7.1": POSITIONS_71,
}


def samples16(path, channels):
    raw = subprocess.run(["sox", path, "-t", "s16", "-"], capture_output=True, check=True).stdout
    return np.frombuffer(raw, dtype="<i2").astype(np.int64).reshape(-1, channels)


class ManyChannels(Workspace):
    @classmethod
    def setUpClass(cls):
        loaded = run("pactl", "load-module", "module-null-sink", f"sink_name={SINK}", "channels=8",
                     f"channel_map={POSITIONS_71}", f"rate={RATE}", "format=s16le")
        if loaded.returncode != 0:
            raise RuntimeError(f"no 8-channel null sink: {loaded.stderr}")
        cls.module = loaded.stdout.strip()

    @classmethod
    def tearDownClass(cls):
        run("pactl", "unload-module", cls.module)

    # Each channel its own tone, so that a channel landing at another speaker shows; the LFE a
    # low one, as a subwoofer would get.
    SETTINGS = ["--layout", "7.1", "--bits", "16", "--rate", str(RATE), "--seconds", "1.5"]
    for c, freq in enumerate([300, 500, 700, 60, 1100, 1300, 1700, 1900], start=1):
        SETTINGS += [f"--freq-{c}", str(freq), f"--level-{c}", "-12"]
    SETTINGS += ["--wave-6", "triangle"]

    def test_eight_channels_reach_the_sink_sample_for_sample(self):
        image = self.render("eight.wav", *self.SETTINGS)
        reference = samples16(image, 8)
        with Recording(sink=SINK, channel_map=POSITIONS_71) as recording:
            played = run(RENDER, "--play", *self.SETTINGS, env={**os.environ, "PULSE_SINK": SINK})
        self.assertEqual(played.returncode, 0, played.stderr)
        found = align(recording.samples, reference, int(0.5 * RATE))
        self.assertIsNotNone(found, "the render is not in the recording")
        offset, first, end = found
        self.assertLessEqual(first, TEN_MS, f"the first {first} frames are missing")
        self.assertEqual(end, len(reference), f"cut after {end / RATE:.4f} s")

    def test_the_server_gets_each_layouts_channel_map(self):
        for layout, expected in LAYOUT_MAPS.items():
            with self.subTest(layout=layout):
                self.await_streams(lambda streams: not streams, "the last stream is still there")
                process = subprocess.Popen(
                    [RENDER, "--play", "--layout", layout, "--bits", "16", "--seconds", "3"],
                    env={**os.environ, "PULSE_SINK": SINK}, stderr=subprocess.DEVNULL)
                try:
                    streams = self.await_streams(bool, "no stream appeared")
                    self.assertEqual([stream["channel_map"] for stream in streams], [expected])
                finally:
                    process.terminate()
                    process.wait(timeout=10)

    def test_channel_identification_names_each_turn_as_it_plays(self):
        """Each speaker's name comes as its turn starts, 2.5 s apart, and the play ends after the
        last turn."""
        with subprocess.Popen([RENDER, "--play", "--preset", "channel-id", "--layout", "2.1"],
                              env={**os.environ, "PULSE_SINK": SINK}, stderr=subprocess.PIPE,
                              text=True) as process:
            start = time.monotonic()
            lines = [(time.monotonic() - start, line.strip()) for line in process.stderr]
            self.assertEqual(process.wait(timeout=30), 0, lines)
            ended = time.monotonic() - start
        self.assertEqual([line for _, line in lines],
                         ["front left (channel 1)", "front right (channel 2)", "LFE (channel 3)"])
        times = [t for t, _ in lines]
        self.assertLess(times[0], 1.0)
        for earlier, later in zip(times, times[1:]):
            self.assertAlmostEqual(later - earlier, 2.5, delta=0.2)
        self.assertGreater(ended, times[-1] + 2.0)  # the last turn is heard to its end

    def await_streams(self, done, what):
        """The program's sink inputs once `done` holds for them, within five seconds."""
        deadline = time.monotonic() + 5
        while not done(streams := sorvel_streams()):
            self.assertLess(time.monotonic(), deadline, what)
            time.sleep(0.05)
        return streams
