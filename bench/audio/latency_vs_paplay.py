#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Time to first sound and time from the end of the sound to the player's return, for
`sorvel-render --play`, `sorvel-play` (the image on standard input) and Play in the window, side by
side with paplay playing the same WAV file, in alternating runs; medians and differences.

Runs under scripts/with-sound-server.sh (either server; SORVEL_SOUND_SERVER says which; for
PipeWire set its usual graph cycle, as the test server's long one would blur every figure) and,
for the window, scripts/with-xvfb.sh:

  SORVEL_SOUND_SERVER=pipewire SORVEL_PIPEWIRE_QUANTUM=1024 scripts/with-sound-server.sh \\
    scripts/with-xvfb.sh bench/audio/latency_vs_paplay.py --build build/test [--runs 15]

Every time is read from the sink's monitor, recorded through parec in small fragments: a frame's
time is the arrival time of its fragment, less the frames after it in that fragment. The monitor's
own delay is in every figure alike, so the differences to paplay are exact up to the fragment's
granularity; the "return after end" figures are short by that delay (a few ms), for paplay too.
The window is measured from the moment the click is sent (XTest through libXtst, pointer already
over Play, so that no helper program's start-up is in the figure). The test-signal row plays a
48 kHz 24-bit stereo sine, beside paplay on the same file, when the renderer offers that mode."""

import argparse
import ctypes
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np

RATE = 44100
FRAME_BYTES = 4  # the recording: 16-bit stereo
SETTINGS = ["--channels", "2", "--bits", "16", "--rate", "44100", "--seconds", "1",
            "--freq-l", "1000", "--level-l", "-6", "--freq-r", "1000", "--level-r", "-6"]
SIGNAL_SETTINGS = ["--channels", "2", "--bits", "24", "--rate", "48000", "--seconds", "1",
                   "--freq-l", "1000", "--level-l", "-6", "--freq-r", "1000", "--level-r", "-6"]
THRESHOLD = 64  # a frame louder than this on either side is sound


class Monitor:
    """Records out.monitor from a reader thread, keeping (arrival time, frames so far) marks."""

    def __init__(self):
        # A silent stream keeps the null sink running, so the monitor hands over data at once.
        self.keeper = subprocess.Popen(["pacat", "--playback", "--raw", "--latency-msec=10",
                                        "/dev/zero"])
        self.parec = subprocess.Popen(
            ["parec", "--device=out.monitor", "--format=s16le", f"--rate={RATE}", "--channels=2",
             "--latency-msec=5", "--raw"], stdout=subprocess.PIPE, bufsize=0)
        self.chunks, self.marks, self.frames = [], [], 0
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()
        deadline = time.monotonic() + 10
        while self.frames < RATE // 10:
            if time.monotonic() > deadline:
                raise RuntimeError("parec records nothing")
            time.sleep(0.01)

    def read(self):
        pending = b""
        while True:
            data = os.read(self.parec.stdout.fileno(), 4096)
            now = time.monotonic()
            if not data:
                return
            data = pending + data
            whole = len(data) // FRAME_BYTES * FRAME_BYTES
            pending = data[whole:]
            with self.lock:
                self.chunks.append(data[:whole])
                self.frames += whole // FRAME_BYTES
                self.marks.append((now, self.frames))

    def position(self):
        with self.lock:
            return self.frames

    def time_of(self, frame):
        """When frame `frame` reached the monitor."""
        with self.lock:
            for arrived, frames_so_far in self.marks:
                if frames_so_far > frame:
                    return arrived - (frames_so_far - 1 - frame) / RATE
        raise ValueError("frame not recorded yet")

    def sound_between(self, start_frame):
        """(first, last) frame numbers of sound recorded from start_frame on, or None."""
        with self.lock:
            data = b"".join(self.chunks)
        samples = np.frombuffer(data, dtype="<i2").reshape(-1, 2)[start_frame:]
        loud = np.nonzero(np.abs(samples.astype(np.int32)).max(axis=1) > THRESHOLD)[0]
        if len(loud) == 0:
            return None
        return start_frame + int(loud[0]), start_frame + int(loud[-1])

    def close(self):
        for process in (self.parec, self.keeper):
            process.terminate()
            process.wait()


def measure(monitor, start, seconds):
    """Runs start() (which returns a process, or None when nothing returns) and waits for a sound
    of `seconds` to be heard; (first sound after start, return after the end of the sound)."""
    time.sleep(0.3)
    begin_frame = monitor.position()
    begun = time.monotonic()
    process = start()
    returned = None
    if process is not None:
        # A plain blocking wait: Popen.wait with a timeout polls, in sleeps growing to 50 ms,
        # which would hide the return time under its own.
        watchdog = threading.Timer(60, process.kill)
        watchdog.start()
        process.wait()
        returned = time.monotonic()
        watchdog.cancel()
    deadline = time.monotonic() + seconds + 5
    found = None
    while time.monotonic() < deadline:
        found = monitor.sound_between(begin_frame)
        if found and monitor.time_of(found[1]) + 0.3 < time.monotonic():
            break  # the sound has been over for a while
        time.sleep(0.05)
    if not found:
        raise RuntimeError("nothing was heard")
    first = monitor.time_of(found[0]) - begun
    after_end = returned - monitor.time_of(found[1]) if returned else None
    return first * 1000, (after_end * 1000 if after_end is not None else None)


class XTest:
    """Mouse clicks sent straight to the X server, as xdotool sends them, without starting a
    program for each."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("cannot open the X display")

    def click(self):
        for pressed in (1, 0):
            self.xtst.XTestFakeButtonEvent(self.display, 1, pressed, 0)
        self.x11.XFlush(self.display)


class Window:
    """The program's window under Xvfb, pointer over Play; Play is set to the same 1 s tone."""

    ORIGIN = (207, 128)
    PLAY = (240, 75)

    def __init__(self, app):
        self.process = subprocess.Popen([app])
        deadline = time.monotonic() + 30
        while not subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                  str(self.process.pid)], capture_output=True).stdout:
            if time.monotonic() > deadline:
                raise RuntimeError("no window appeared")
            time.sleep(0.1)
        time.sleep(1.0)
        subprocess.run(["xdotool", "mousemove", str(self.ORIGIN[0] + self.PLAY[0]),
                        str(self.ORIGIN[1] + self.PLAY[1])], check=True)
        self.xtest = XTest()

    def click(self):
        self.xtest.click()
        return None

    def close(self):
        self.process.terminate()
        self.process.wait()


def row(name, values, reference):
    if not values or values[0] is None:
        return f"  {name:28s} {'-':>9s}"
    median = statistics.median(values)
    text = f"  {name:28s} {median:8.1f}  (min {min(values):6.1f}, max {max(values):6.1f})"
    if reference is not None:
        text += f"   {median - reference:+7.1f} ms vs paplay"
        if reference > 0:
            text += f"   x{median / reference:.2f}"
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build/release", help="build folder")
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--no-window", action="store_true", help="leave the window out")
    args = parser.parse_args()
    render = os.path.join(args.build, "cli", "sorvel-render")
    play = os.path.join(args.build, "cli", "sorvel-play")
    app = os.path.join(args.build, "app", "sorvel")

    workdir = tempfile.mkdtemp(prefix="sorvel-latency-")
    wav = os.path.join(workdir, "tone.wav")
    subprocess.run([render, *SETTINGS, "-o", wav], check=True)
    # The window's start-up tone, for paplay beside the window's Play.
    startup_wav = os.path.join(workdir, "start-up.wav")
    subprocess.run([render, "-o", startup_wav], check=True)

    def paplay(path):
        return lambda: subprocess.Popen(["paplay", path])

    def sorvel_render(settings):
        return lambda: subprocess.Popen([render, "--play", *settings])

    def sorvel_play():
        with open(wav, "rb") as image:
            return subprocess.Popen([play], stdin=image)

    # (name, start, seconds of sound, the paplay row it is compared with)
    players = [("paplay", paplay(wav), 1, None),
               ("sorvel-render --play", sorvel_render(SETTINGS), 1, "paplay"),
               ("sorvel-play < wav", sorvel_play, 1, "paplay")]
    signal_wav = os.path.join(workdir, "signal.wav")
    if subprocess.run([render, *SIGNAL_SETTINGS, "-o", signal_wav],
                      capture_output=True).returncode == 0:
        players += [("paplay (48 kHz 24-bit)", paplay(signal_wav), 1, None),
                    ("sorvel-render --play (48k 24-bit)", sorvel_render(SIGNAL_SETTINGS), 1,
                     "paplay (48 kHz 24-bit)")]
    window = None
    if not args.no_window and os.environ.get("DISPLAY") and os.path.exists(app):
        window = Window(app)
        players += [("paplay (start-up tone)", paplay(startup_wav), 3, None),
                    ("window Play (start-up tone)", window.click, 3, "paplay (start-up tone)")]

    monitor = Monitor()
    results = {name: ([], []) for name, _, _, _ in players}
    try:
        for run in range(args.runs):
            for name, start, seconds, _ in players:  # alternating, so drift hits all alike
                first, after = measure(monitor, start, seconds)
                results[name][0].append(first)
                results[name][1].append(after)
            print(f"run {run + 1}/{args.runs}", file=sys.stderr)
    finally:
        monitor.close()
        if window:
            window.close()

    server = os.environ.get("SORVEL_SOUND_SERVER", "pulseaudio")
    print(f"sound server: {server}; {args.runs} alternating runs; medians in ms")
    print("time to first sound (from the start of the process, or the click)")
    for name, _, _, reference in players:
        ref = statistics.median(results[reference][0]) if reference else None
        print(row(name, results[name][0], ref))
    print("return after the end of the sound")
    for name, _, _, reference in players:
        if results[name][1][0] is None:
            continue  # the window does not return
        ref = statistics.median(results[reference][1]) if reference else None
        print(row(name, results[name][1], ref))


if __name__ == "__main__":
    main()
