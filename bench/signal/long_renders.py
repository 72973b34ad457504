#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Ten minutes at 192 kHz, 24-bit stereo, written to /dev/null, for every test signal: the time of
the whole sorvel-render process against `sox -n ... synth` making the same signal where sox has
one, else against sorvel-render's own pink noise (the yardstick for signals sox cannot make), and
each process's peak memory. The programs run alternately, the order swapped every round, so that a
busy, shared machine weighs on both alike; the table gives medians and their ratios.

    bench/signal/long_renders.py [--render build/release/cli/sorvel-render] [--rounds 3]
                                 [--seconds 600] [--only TEXT ...]

To add a signal, add a row to SIGNALS: its name, sorvel-render's options (the format is added) and
sox's synth arguments after the duration, or None where sox has no such signal.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RATE = "192000"


def both(option, value):
    return [f"{option}-l", value, f"{option}-r", value]


# (name, sorvel-render's signal options, sox's synth arguments after the length, or None)
SIGNALS = [
    ("1 kHz sine", both("--freq", "1000") + both("--level", "0"), ["sine", "1000"]),
    ("1 kHz sine, ten harmonics", both("--freq", "1000")
     + both("--harmonics", "100,90,80,70,60,50,40,30,20,10"), ["sine", "1000"]),
    ("1 kHz triangle", both("--wave", "triangle") + both("--freq", "1000"), ["triangle", "1000"]),
    ("1 kHz sawtooth", both("--wave", "sawtooth") + both("--freq", "1000"), ["sawtooth", "1000"]),
    ("1 kHz rectangle", both("--wave", "rectangle") + both("--freq", "1000"), ["square", "1000"]),
    ("20 Hz-20 kHz exponential sweep", both("--wave", "exp-sweep") + both("--freq", "20")
     + both("--end-freq", "20000"), ["sine", "20/20000"]),
    ("20 Hz-20 kHz linear sweep", both("--wave", "lin-sweep") + both("--freq", "20")
     + both("--end-freq", "20000"), ["sine", "20:20000"]),
    ("white noise", both("--wave", "white") + both("--level", "-20"), ["whitenoise"]),
    ("pink noise", both("--wave", "pink") + both("--level", "-20"), ["pinknoise"]),
    ("white noise, TPDF dither", both("--wave", "white") + both("--level", "-20")
     + ["--dither", "tpdf"], ["whitenoise"]),
    # sox mixes two sines at equal amplitude: the same work, another ratio.
    ("smpte-imd (60 Hz + 7 kHz)", ["--preset", "smpte-imd"], ["sine", "60", "sine", "mix", "7000"]),
    ("din-imd (250 Hz + 8 kHz)", ["--preset", "din-imd"], ["sine", "250", "sine", "mix", "8000"]),
    ("ccif (19 + 20 kHz)", ["--preset", "ccif"], ["sine", "19000", "sine", "mix", "20000"]),
    ("polarity (200 + 400 Hz)", ["--preset", "polarity"], ["sine", "200", "sine", "mix", "400"]),
    ("jtest", ["--preset", "jtest"], None),
    ("1 kHz sine with --levels", both("--freq", "1000") + ["--levels"], ["sine", "1000"]),
]
YARDSTICK = "pink noise"


def run(command):
    """Wall seconds and peak resident memory (MiB) of one process, its output discarded."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"failed ({status}): {' '.join(command)}")
    return elapsed, usage.ru_maxrss / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--render", default=os.path.join(ROOT, "build/release/cli/sorvel-render"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", default="600")
    parser.add_argument("--only", action="append", default=[],
                        help="signals whose name contains this text (repeatable; pink noise, the "
                             "yardstick, always runs)")
    args = parser.parse_args()
    signals = [row for row in SIGNALS if not args.only or row[0] == YARDSTICK
               or any(text in row[0] for text in args.only)]
    fmt = ["--rate", RATE, "--bits", "24", "--channels", "2", "--seconds", args.seconds,
           "--quiet", "-o", "/dev/null"]
    sox_fmt = ["-r", RATE, "-b", "24", "-c", "2", "-t", "wav", "/dev/null", "synth", args.seconds]
    results = {}
    for name, options, synth in signals:
        commands = {"ours": [args.render, *options, *fmt]}
        if synth:
            commands["sox"] = ["sox", "-n", *sox_fmt, *synth]
        times = {key: [] for key in commands}
        memory = {key: 0.0 for key in commands}
        for round_ in range(args.rounds):
            order = list(commands) if round_ % 2 == 0 else list(reversed(commands))
            for key in order:
                elapsed, rss = run(commands[key])
                times[key].append(elapsed)
                memory[key] = max(memory[key], rss)
        results[name] = ({key: statistics.median(t) for key, t in times.items()}, memory)
        print(f"{name}: done", file=sys.stderr)

    pink = results[YARDSTICK][0]["ours"]
    print(f"{args.seconds} s at 192 kHz, 24-bit stereo, to /dev/null; medians of {args.rounds} "
          f"rounds; sorvel-render: {args.render}\n")
    print("| signal | sorvel-render | peak memory | sox | ratio to sox | ratio to pink noise |")
    print("|---|---:|---:|---:|---:|---:|")
    for name, _, synth in signals:
        medians, memory = results[name]
        ours = medians["ours"]
        sox = f"{medians['sox']:.2f} s" if synth else "none"
        to_sox = f"{ours / medians['sox']:.2f}" if synth else "-"
        print(f"| {name} | {ours:.2f} s | {memory['ours']:.1f} MiB | {sox} | {to_sox} | "
              f"{ours / pink:.2f} |")


if __name__ == "__main__":
    main()
