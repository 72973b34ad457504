#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Times the whole sorvel-render process for the most expensive image (30 s, 44100 Hz, 16-bit
stereo, ten harmonics on both channels) against sox making one plain sine of the same length and
format, the two run alternately (the order swapped every round) so that a noisy, shared machine
weighs on both alike. Prints both medians and their ratio.

    bench/synth/render_vs_sox.py [--render build/release/cli/sorvel-render] [--rounds 31]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WORST_CASE = [
    "--channels", "2", "--bits", "16", "--rate", "44100", "--seconds", "30",
    "--freq-l", "440", "--level-l", "0", "--harmonics-l", "100,90,80,70,60,50,40,30,20,10",
    "--freq-r", "659.26", "--level-r", "0", "--harmonics-r", "10,20,30,40,50,60,70,80,90,100",
]
IMAGE_BYTES = 44 + 30 * 44100 * 2 * 2


def seconds(command):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--render", default=os.path.join(ROOT, "build/release/cli/sorvel-render"))
    parser.add_argument("--rounds", type=int, default=31)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="sorvel-vs-sox-") as folder:
        ours = os.path.join(folder, "sorvel.wav")
        theirs = os.path.join(folder, "sox.wav")
        commands = {
            "sorvel-render": [args.render, *WORST_CASE, "-o", ours],
            "sox": ["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", theirs, "synth", "30",
                    "sine", "440"],
        }
        for command in commands.values():  # warm the page cache and check both work
            seconds(command)
        for path in (ours, theirs):
            if os.path.getsize(path) != IMAGE_BYTES:
                sys.exit(f"{path}: {os.path.getsize(path)} bytes, expected {IMAGE_BYTES}")

        times = {name: [] for name in commands}
        order = list(commands)
        for _ in range(args.rounds):
            for name in order:
                times[name].append(seconds(commands[name]))
            order.reverse()

    print(f"{args.rounds} alternating rounds, each writing a {IMAGE_BYTES}-byte WAV file")
    for name, command in commands.items():
        print(f"  {' '.join(command)}")
    medians = {name: statistics.median(values) * 1000 for name, values in times.items()}
    for name, median in medians.items():
        low, high = min(times[name]) * 1000, max(times[name]) * 1000
        print(f"{name:>14}: median {median:7.1f} ms  (min {low:.1f}, max {high:.1f})")
    print(f"sorvel-render / sox = {medians['sorvel-render'] / medians['sox']:.2f}")


if __name__ == "__main__":
    main()
