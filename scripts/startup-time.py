#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Measures how long Sorvel takes from process start to its main window's first paint.

Usage: scripts/startup-time.py [PROGRAM] [RUNS]
  PROGRAM  default build/release/app/sorvel
  RUNS     default 10

Without a DISPLAY the script re-runs itself on a private Xvfb display (scripts/with-xvfb.sh). Each
run starts the program with SORVEL_STARTUP_PROBE=1, which makes it print "first-paint <ns since
the epoch>" once the main window has been painted; the time before the process was spawned is
taken here, so the figure includes fork, exec, dynamic loading and Qt's start-up. The program is
then ended by its process id.
"""

import os
import select
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def measure_once(program: str) -> float:
    env = dict(os.environ, SORVEL_STARTUP_PROBE="1")
    start = time.time_ns()
    proc = subprocess.Popen([program], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            env=env, text=True)
    try:
        ready, _, _ = select.select([proc.stdout], [], [], 20)
        if not ready:
            raise RuntimeError("no first-paint line within 20 s")
        line = proc.stdout.readline().split()
        if len(line) != 2 or line[0] != "first-paint":
            raise RuntimeError(f"unexpected output: {line}")
        return (int(line[1]) - start) / 1e6
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def main() -> int:
    program = sys.argv[1] if len(sys.argv) > 1 else "build/release/app/sorvel"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    if not os.environ.get("DISPLAY"):
        return subprocess.call([os.path.join(HERE, "with-xvfb.sh"), sys.executable,
                                os.path.abspath(__file__), program, str(runs)])
    times = [measure_once(program) for _ in range(runs)]
    print("start to first paint, ms: " + " ".join(f"{t:.0f}" for t in times))
    print(f"min {min(times):.0f}  median {statistics.median(times):.0f}  max {max(times):.0f}"
          f"  ({runs} runs, the first one with cold caches)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
