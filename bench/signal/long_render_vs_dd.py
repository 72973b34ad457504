#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Times a long render, one hour (or --seconds S) at 192 kHz, 24-bit stereo, written to a file by
the whole sorvel-render process, against `dd if=/dev/zero ... conv=fsync` writing the same number
of bytes into the same folder: the floor any program that writes and syncs that much data stands
on. The two run alternately (the order swapped every round) and each file is removed as soon as it
is timed, so that the disk holds one at a time. Prints both medians, their ratio and the peak
resident memory of sorvel-render.

    bench/signal/long_render_vs_dd.py [--render build/release/cli/sorvel-render] [--seconds 3600]
        [--rounds 3] [--signal sine|sweep|pink] [--folder DIR]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RATE, CHANNELS, BYTES_PER_SAMPLE = 192000, 2, 3

SIGNALS = {
    "sine": ["--freq-l", "1000", "--freq-r", "1000", "--level-l", "-18", "--level-r", "-18"],
    "sweep": ["--wave-l", "exp-sweep", "--wave-r", "exp-sweep", "--freq-l", "20", "--freq-r", "20",
              "--end-freq-l", "20000", "--end-freq-r", "20000", "--level-l", "-6",
              "--level-r", "-6"],
    "pink": ["--wave-l", "pink", "--wave-r", "pink", "--level-l", "-20", "--level-r", "-20"],
}


def timed(command):
    """Wall seconds and peak resident memory (KiB) of one run of command."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    errors = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if process.returncode != 0:
        sys.exit(f"{' '.join(command)} exited with {process.returncode}: {errors.strip()}")
    return seconds, usage.ru_maxrss


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--render", default=os.path.join(ROOT, "build/release/cli/sorvel-render"))
    parser.add_argument("--seconds", type=int, default=3600)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--signal", choices=sorted(SIGNALS), default="sine")
    parser.add_argument("--folder", help="where both write (a new temporary folder in it)")
    args = parser.parse_args()

    data_bytes = args.seconds * RATE * CHANNELS * BYTES_PER_SAMPLE
    with tempfile.TemporaryDirectory(prefix="sorvel-long-vs-dd-", dir=args.folder) as folder:
        ours, theirs = os.path.join(folder, "sorvel.wav"), os.path.join(folder, "dd.bin")
        commands = {
            "sorvel-render": [args.render, "--rate", str(RATE), "--bits", "24", "--channels",
                              str(CHANNELS), "--seconds", str(args.seconds), "--quiet",
                              *SIGNALS[args.signal], "-o", ours],
            "dd": ["dd", "if=/dev/zero", f"of={theirs}", "bs=1M", f"count={data_bytes}",
                   "iflag=count_bytes", "conv=fsync", "status=none"],
        }
        seconds = {name: [] for name in commands}
        peak_kib = 0
        order = list(commands)
        for _ in range(args.rounds):
            for name in order:
                elapsed, rss = timed(commands[name])
                path = ours if name == "sorvel-render" else theirs
                size = os.path.getsize(path)
                if size < data_bytes:
                    sys.exit(f"{path}: {size} bytes, expected at least {data_bytes}")
                os.remove(path)
                seconds[name].append(elapsed)
                if name == "sorvel-render":
                    peak_kib = max(peak_kib, rss)
            order.reverse()

    print(f"{args.rounds} alternating rounds, each writing {data_bytes} bytes of data "
          f"({args.seconds} s at {RATE} Hz, 24-bit stereo, {args.signal})")
    for command in commands.values():
        print("  " + " ".join(command))
    medians = {name: statistics.median(values) for name, values in seconds.items()}
    for name, median in medians.items():
        print(f"{name:>14}: median {median:8.2f} s  (min {min(seconds[name]):.2f}, "
              f"max {max(seconds[name]):.2f})  {data_bytes / median / 1e6:.0f} MB/s")
    print(f"sorvel-render / dd = {medians['sorvel-render'] / medians['dd']:.2f}")
    # A shared disk adds delays of its own (a second or more now and then, to either program): the
    # fastest runs show what each costs when it is left alone.
    fastest = {name: min(values) for name, values in seconds.items()}
    print(f"fastest runs: sorvel-render / dd = {fastest['sorvel-render'] / fastest['dd']:.2f}")
    print(f"sorvel-render peak resident memory: {peak_kib / 1024:.1f} MiB")


if __name__ == "__main__":
    sys.exit(main())
