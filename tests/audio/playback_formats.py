# SPDX-License-Identifier: MIT
"""What is heard: every image format through sorvel-render --play, 24-bit and float streams
through sorvel-play as they arrive, and the tone the window starts with."""

import os
import re
import struct
import subprocess
import sys
import threading
import time

import numpy as np

from sound_check import RATE, Image, Recording, pitch, rms, sounding
from playback_common import (LONGEST_TROUGH, PLAYER, RENDER, TEN_MS, Workspace,
                             longest_run_at_bottom, run)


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
        core = heard[TEN_MS:-TEN_MS]  # a resampling server rings a little at either end
        for c in (0, 1):
            expected_hz = self.LEFT_HZ if c == 0 or image.channels == 1 else self.RIGHT_HZ
            measured_hz = pitch(core[:, c], RATE)
            level, expected_level = rms(core[:, c]), rms(image.channel(c))
            peak, expected_peak = np.abs(heard[:, c]).max(), np.abs(image.channel(c)).max()
            print(f"; {'LR'[c]} {measured_hz:.2f} Hz rms {level:.0f}/{expected_level:.0f} "
                  f"peak {peak}/{expected_peak}", end="", file=sys.stderr)
            self.assertAlmostEqual(measured_hz / expected_hz, 1, delta=0.002)
            self.assertAlmostEqual(level / expected_level, 1, delta=0.02)
            self.assertAlmostEqual(peak / expected_peak, 1, delta=0.03)
        print(file=sys.stderr)
        if image.rate == RATE:  # no resampling in the server: the samples arrive untouched
            self.assertHeardWhole(recorded, image)
            self.assertSilentBefore(recorded, image)
        else:  # resampled: checked for filler at the bottom of the scale instead
            self.assertLess(longest_run_at_bottom(recorded), LONGEST_TROUGH, "a thump")


def wave_stream(samples, coding, data_bytes=None):
    """A WAV stream of `samples` ((n, channels) ints for 24-bit, floats for float) with the header
    the renderer writes for it: WAVE_FORMAT_EXTENSIBLE for 24-bit; the float format tag with a fact
    chunk for float, as other writers do. `data_bytes` overrides the data chunk's size."""
    frames, channels = samples.shape
    if coding == "s24":
        values = samples.astype("<i4").reshape(-1)
        data = b"".join(int(v).to_bytes(3, "little", signed=True) for v in values)
        width = 3
        guid = struct.pack("<H", 1) + bytes.fromhex("000000001000800000aa00389b71")
        fmt = struct.pack("<HHIIHHHHI", 0xFFFE, channels, RATE, RATE * channels * width,
                          channels * width, 8 * width, 22, 8 * width, 3 if channels == 2 else 4)
        chunks = b"fmt " + struct.pack("<I", len(fmt) + len(guid)) + fmt + guid
    else:
        data = samples.astype("<f4").tobytes()
        width = 4
        fmt = struct.pack("<HHIIHH", 3, channels, RATE, RATE * channels * width, channels * width,
                          32)
        chunks = (b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" +
                  struct.pack("<II", 4, frames))
    size = len(data) if data_bytes is None else data_bytes
    riff = b"WAVE" + chunks + b"data" + struct.pack("<I", size)
    return b"RIFF" + struct.pack("<I", min(len(riff) + size, 0xFFFFFFFF)) + riff, data


def send_in_pieces(process, header, data, piece=32768, pause=0.05):
    """The header, a pause (the player opens its stream meanwhile), then the data in pieces, as the
    renderer hands over its blocks; stops quietly when the player stops reading."""
    try:
        process.stdin.write(header)
        process.stdin.flush()
        time.sleep(pause)
        for at in range(0, len(data), piece):
            process.stdin.write(data[at:at + piece])
            process.stdin.flush()
        process.stdin.close()
    except BrokenPipeError:
        pass


class WideFormats(Workspace):
    """24-bit and float streams, as the renderer's test-signal mode writes them, played by
    sorvel-play as they arrive through a pipe into a float sink and recorded from its monitor: the
    server takes both formats as they are and a 24-bit sample is exact in float (both servers
    scale it by 2^-23), so every sample arrives as sent."""

    SECONDS = 1.0

    def setUp(self):
        super().setUp()
        result = run("pactl", "load-module", "module-null-sink", "sink_name=wide",
                     "format=float32le", f"rate={RATE}", "channels=2", "norewinds=1")
        self.assertEqual(result.returncode, 0, result.stderr)
        module = result.stdout.strip()
        self.addCleanup(run, "pactl", "unload-module", module)
        deadline = time.monotonic() + 10
        while "wide" not in run("pactl", "list", "short", "sinks").stdout.split():
            self.assertLess(time.monotonic(), deadline, "the float sink did not appear")
            time.sleep(0.05)

    def signal(self, coding):
        """Two sines (437 and 661 Hz) at 0.9 of full scale with a quiet third one under them, so
        that the low bits of every sample change."""
        t = np.arange(int(self.SECONDS * RATE)) / RATE
        x = np.column_stack([0.9 * np.sin(2 * np.pi * 437 * t) + 1e-4 * np.sin(2 * np.pi * 5 * t),
                             0.9 * np.sin(2 * np.pi * 661 * t) - 3e-5 * np.sin(2 * np.pi * 7 * t)])
        if coding == "s24":
            return np.round(x * 8388607).astype(np.int64)
        return x.astype(np.float32)

    def play(self, header, data):
        env = dict(os.environ, PULSE_SINK="wide")
        with Recording(sink="wide", coding="float32le") as recording:
            process = subprocess.Popen([PLAYER], stdin=subprocess.PIPE, stderr=subprocess.PIPE,
                                       env=env)
            send_in_pieces(process, header, data)
            stderr = process.stderr.read().decode()
            process.wait(timeout=30)
        self.assertEqual(process.returncode, 0, stderr)
        return recording.samples

    def test_24_bit_and_float_arrive_as_sent(self):
        for coding in ("s24", "float"):
            with self.subTest(coding=coding):
                sent = self.signal(coding)
                recorded = self.play(*wave_stream(sent, coding))
                scale = 8388608 if coding == "s24" else 1
                heard = sounding(recorded, threshold=1e-6)
                # The signal's first frame is silence (both sines start at 0): it is heard from its
                # second frame on.
                self.assertEqual(len(heard), len(sent) - 1, "length heard")
                differing = np.count_nonzero((heard * scale != sent[1:]).any(axis=1))
                print(f"  {coding}: {len(heard)} frames heard, {differing} differ from those sent",
                      file=sys.stderr)
                self.assertEqual(differing, 0)

    def test_takes_input_at_the_pace_of_playing(self):
        """An hour-long 384 kHz float stream (its length left open, as a stream's writer may):
        over three seconds the player takes about three seconds of sound and what the server and
        its buffer hold, not the hour, and stays small."""
        rate, frame_bytes = 384000, 8
        fmt = struct.pack("<HHIIHH", 3, 2, rate, rate * frame_bytes, frame_bytes, 32)
        header = (b"RIFF" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + b"fmt " +
                  struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", 0xFFFFFFFF))
        piece = np.zeros(rate // 10 * 2, dtype="<f4").tobytes()  # 0.1 s
        process = subprocess.Popen([PLAYER], stdin=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        sent = [0]

        def pump():
            try:
                process.stdin.write(header)
                while True:
                    process.stdin.write(piece)
                    sent[0] += len(piece)
            except (BrokenPipeError, ValueError):
                pass

        threading.Thread(target=pump, daemon=True).start()
        time.sleep(3)
        with open(f"/proc/{process.pid}/status") as status:
            peak_kib = int(re.search(r"VmHWM:\s+(\d+)", status.read()).group(1))
        taken = sent[0] / (rate * frame_bytes)
        self.assertIsNone(process.poll(), "the player stopped playing")
        process.kill()
        process.wait()
        print(f"  taken in 3 s: {taken:.2f} s of sound; peak resident {peak_kib} KiB",
              file=sys.stderr)
        # Three seconds played, two in the server's buffer, and a little in the pipe and the player.
        self.assertGreater(taken, 2.0)
        self.assertLess(taken, 6.5)
        self.assertLess(peak_kib, 32 * 1024)


class StartUpTone(Workspace):
    """Run on a fresh server, as the window's first play usually is."""

    def test_heard_whole_without_a_thump(self):
        """The tone the window starts with (mono, 8-bit, 22050 Hz, 3 s, 440 Hz at -10 dB): the
        server resamples it, so it is checked by pitch, level and length, and for a run of filler
        at the bottom of the scale."""
        out = self.path("start-up.wav")
        with Recording() as recording:
            result = run(RENDER, "--play", "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        image = Image(out)
        self.assertEqual((image.channels, 8 * image.width, image.rate), (1, 8, 22050))
        recorded = recording.samples
        self.assertLess(longest_run_at_bottom(recorded), LONGEST_TROUGH, "a thump")
        heard = sounding(recorded)
        self.assertAlmostEqual(len(heard) / RATE, 3.0, delta=0.010)
        core = heard[TEN_MS:-TEN_MS]  # the resampler rings a little at either end
        for c in (0, 1):
            self.assertAlmostEqual(pitch(core[:, c], RATE) / 440, 1, delta=0.002)
            self.assertAlmostEqual(rms(core[:, c]) / rms(image.channel(c)), 1, delta=0.02)
