#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Plays `sorvel-render --play --loop` for as long as asked while other processes keep every core
busy, records the private server's null sink through its monitor, and counts the discontinuities
(frames missing, repeated or silent) against the period the loop repeats; it must be 0. Also
prints how long the loop was heard, how soon after Ctrl+C it stopped, and the resident memory of
the renderer and the player at the start and at the end, with their ratio (a loop re-renders
nothing and must not grow).

Runs under scripts/with-sound-server.sh, on either server:

  scripts/with-sound-server.sh bench/audio/loop_glitches.py --build build/test --minutes 10
  SORVEL_SOUND_SERVER=pipewire scripts/with-sound-server.sh \\
    bench/audio/loop_glitches.py --build build/test --minutes 10

The recording is 16-bit stereo at 44100 Hz, the loop's own format, so the monitor holds it bit for
bit. PipeWire's test graph runs with the long cycle scripts/with-sound-server.sh sets up."""

import argparse
import os
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "audio"))

from loop_check import discontinuities, play_loop  # noqa: E402
from sound_check import RATE  # noqa: E402


def resident_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def family(pid):
    """The process and its children (the renderer and its player)."""
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [pid] + [int(p) for p in f.read().split()]
    except OSError:
        return [pid]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/test")
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--busy", type=int, default=os.cpu_count() or 2,
                        help="processes kept busy beside the loop (one per core)")
    args = parser.parse_args()
    render = os.path.join(args.build, "cli", "sorvel-render")
    busy = [subprocess.Popen(["yes"], stdout=subprocess.DEVNULL) for _ in range(args.busy)]
    memory = {}

    seconds = args.minutes * 60

    def watch(process):
        """The renderer's and the player's memory, 10 s in and 5 s before the end."""
        time.sleep(10)
        pids = family(process.pid)
        memory["start"] = sum(resident_kib(p) for p in pids)
        time.sleep(max(0, seconds - 15))
        memory["end"] = sum(resident_kib(p) for p in pids)
        memory["processes"] = len(pids)

    def on_start(process):
        threading.Thread(target=watch, args=(process,), daemon=True).start()

    try:
        with tempfile.TemporaryDirectory(prefix="sorvel-loop-bench-") as workdir:
            samples, period, process, stderr, at_signal = play_loop(render, seconds, workdir,
                                                                    on_start=on_start)
    finally:
        for p in busy:
            p.kill()
            p.wait()
    count, first, end = discontinuities(samples, period)
    server = os.environ.get("SORVEL_SOUND_SERVER", "pulseaudio")
    print(f"server {server}, {args.busy} busy processes beside the loop")
    print(f"loop heard for {(end - first) / RATE:.1f} s ({end - first} frames)")
    print(f"discontinuities: {count}")
    print(f"last exact frame {(end - at_signal) / RATE * 1000:.0f} ms after Ctrl+C; "
          f"exit status {process.returncode}")
    if "end" in memory:
        print(f"resident memory of the {memory['processes']} processes (renderer and player): {memory['start']} KiB after 10 s, "
              f"{memory['end']} KiB at the end, ratio {memory['end'] / memory['start']:.3f}")
    return 0 if count == 0 and process.returncode == 130 else 1


if __name__ == "__main__":
    sys.exit(main())
