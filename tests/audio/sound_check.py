# SPDX-License-Identifier: MIT
"""Recording what the private sound server plays, and measuring it.

Everything here is independent of the player: the recording comes from the server's monitor of the
null sink "out" through parec, the reference images are read with Python's wave module, and the
measurements are plain numpy."""

import os
import signal
import subprocess
import tempfile
import time
import wave

import numpy as np

RATE = 44100  # the null sink's rate: every recording is 16-bit stereo at 44100 Hz


class Recording:
    """Records a sink's monitor from entry to exit; `samples` is then an (n, channels) array:
    ints for the default 16-bit recording of "out", floats for coding "float32le". Stereo unless
    `channel_map` names the sink's positions ("front-left,front-right,lfe", ...).

    An idle null sink hands parec nothing for a second or two, so a silent low-latency stream is
    kept playing alongside, and the block is entered only once recorded data is flowing."""

    def __init__(self, sink="out", coding="s16le", channel_map=None):
        self._sink, self._coding = sink, coding
        self._dtype = "<i2" if coding == "s16le" else "<f4"
        self._channels = len(channel_map.split(",")) if channel_map else 2
        self._layout = ([f"--channels={self._channels}", f"--channel-map={channel_map}"]
                        if channel_map else ["--channels=2"])

    def __enter__(self):
        self._file = tempfile.NamedTemporaryFile(prefix="sorvel-rec-", suffix=".raw")
        self._keeper = subprocess.Popen(
            ["pacat", "--playback", "--raw", "--latency-msec=20", f"--device={self._sink}",
             "/dev/zero"])
        self._parec = subprocess.Popen(
            ["parec", f"--device={self._sink}.monitor", f"--format={self._coding}",
             f"--rate={RATE}", *self._layout, "--latency-msec=20", "--raw"], stdout=self._file)
        frame_bytes = self._channels * np.dtype(self._dtype).itemsize
        deadline = time.monotonic() + 10
        while os.path.getsize(self._file.name) < RATE // 10 * frame_bytes:
            if time.monotonic() > deadline or self._parec.poll() is not None:
                self._end()
                raise RuntimeError("parec records nothing")
            time.sleep(0.02)
        return self

    def __exit__(self, *exc):
        time.sleep(0.3)  # let the last frames through the monitor
        self._end()
        data = np.fromfile(self._file.name, dtype=self._dtype)
        self._file.close()
        kind = np.int64 if self._coding == "s16le" else np.float64
        frames = len(data) // self._channels
        self.samples = data[: frames * self._channels].reshape(-1, self._channels).astype(kind)
        return False

    def _end(self):
        for process in (self._parec, self._keeper):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


class Image:
    """A WAV file as 16-bit-scaled samples: 8-bit values become (u - 128) * 256, exactly what the
    server makes of them."""

    def __init__(self, path):
        with wave.open(path, "rb") as w:
            self.channels = w.getnchannels()
            self.rate = w.getframerate()
            self.width = w.getsampwidth()
            raw = w.readframes(w.getnframes())
        if self.width == 1:
            values = (np.frombuffer(raw, dtype=np.uint8).astype(np.int64) - 128) * 256
        else:
            values = np.frombuffer(raw, dtype="<i2").astype(np.int64)
        self.samples = values.reshape(-1, self.channels)
        self.seconds = len(self.samples) / self.rate

    def channel(self, c):
        """Channel c; a mono image reaches both sides of the sink alike."""
        return self.samples[:, min(c, self.channels - 1)]


def sounding(samples, threshold=64):
    """The stretch from the first to the last frame louder than `threshold` on either side."""
    loud = np.nonzero(np.abs(samples).max(axis=1) > threshold)[0]
    if len(loud) == 0:
        return samples[:0]
    return samples[loud[0]: loud[-1] + 1]


def pitch(x, rate):
    """Frequency in Hz from the first to the last rising crossing of the mean (8-bit tones rest
    off zero), interpolated between samples."""
    x = x - x.mean()
    below, above = x[:-1] < 0, x[1:] >= 0
    rising = np.nonzero(below & above)[0]
    if len(rising) < 2:
        return 0.0
    times = rising + (-x[rising]) / (x[rising + 1] - x[rising])
    return (len(rising) - 1) * rate / (times[-1] - times[0])


def rms(x):
    return float(np.sqrt(np.mean(np.square(x.astype(np.float64)))))


def exact_run(recorded, reference, offset, anchor):
    """(first, end): the longest stretch of reference frames [first, end) containing `anchor` that
    the recording, shifted by `offset`, holds bit for bit."""
    lo, hi = max(0, -offset), min(len(reference), len(recorded) - offset)
    same = np.zeros(len(reference), dtype=bool)
    same[lo:hi] = (recorded[lo + offset: hi + offset] == reference[lo:hi]).all(axis=1)
    differs_before = np.nonzero(~same[:anchor])[0]
    differs_after = np.nonzero(~same[anchor:])[0]
    first = int(differs_before[-1]) + 1 if len(differs_before) else 0
    end = anchor + int(differs_after[0]) if len(differs_after) else len(reference)
    return first, end


def align(recorded, reference, anchor, span=2048):
    """(offset, first, end) such that recorded[offset + k] == reference[k] for every k in
    [first, end), a stretch containing `anchor`; of all the places where `span` frames from the
    anchor appear exactly, the one with the longest such stretch (a steady tone repeats itself).
    None when the piece is nowhere in the recording."""
    piece = reference[anchor: anchor + span]
    best = None
    for p in np.nonzero((recorded == piece[0]).all(axis=1))[0]:
        if np.array_equal(recorded[p: p + len(piece)], piece):
            offset = int(p) - anchor
            first, end = exact_run(recorded, reference, offset, anchor)
            if best is None or end - first > best[2] - best[1]:
                best = (offset, first, end)
    return best
