#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Ten minutes at 192 kHz, 24-bit stereo, written to /dev/null, for every test signal: the time of
the whole sorvel-render process against `sox -n ... synth` making the same signal where sox has
one (the same partials in each channel: sox's synth gives its generators to the channels in turn,
so a sum of sines in both channels is each sine listed once per channel, the later ones with
`mix`), else against the time of the pink noise of the yardstick build (by default this
sorvel-render's own; `--yardstick` names another build, such as the one a target was set
against), and each process's peak memory. The programs run alternately, the order swapped every
round, so that a busy, shared machine weighs on all alike; the table gives medians and their
ratios. `--cpus 0,1` runs every process on those processors alone (as a 2-core machine would).

    bench/signal/long_renders.py [--render build/release/cli/sorvel-render] [--rounds 3]
                                 [--seconds 600] [--only TEXT ...] [--yardstick RENDER]
                                 [--cpus LIST]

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
TEN_HARMONICS = "100,90,80,70,60,50,40,30,20,10"


def both(option, value):
    return [f"{option}-l", value, f"{option}-r", value]


def sines_in_both(*freqs):
    """sox's synth arguments for the sum of sines at freqs in each of two channels."""
    arguments = []
    for k, freq in enumerate(freqs):
        arguments += (["sine", str(freq)] if k == 0 else ["sine", "mix", str(freq)]) * 2
    return arguments


# (name, sorvel-render's signal options, sox's synth arguments after the length, or None)
SIGNALS = [
    ("1 kHz sine", both("--freq", "1000") + both("--level", "0"), ["sine", "1000"]),
    ("1 kHz sine, ten harmonics", both("--freq", "1000") + both("--harmonics", TEN_HARMONICS),
     sines_in_both(*range(1000, 11000, 1000))),
    ("1 kHz triangle", both("--wave", "triangle") + both("--freq", "1000"), ["triangle", "1000"]),
    ("1 kHz sawtooth", both("--wave", "sawtooth") + both("--freq", "1000"), ["sawtooth", "1000"]),
    ("1 kHz rectangle", both("--wave", "rectangle") + both("--freq", "1000"), ["square", "1000"]),
    ("1 kHz sine, 10 ms fades, TPDF dither", both("--freq", "1000") + both("--level", "-1")
     + ["--fade", "10", "--dither", "tpdf"], ["sine", "1000"]),
    ("1 kHz sine snapped to 4096 frames", both("--freq", "1000") + ["--period", "4096"],
     ["sine", "984.375"]),
    ("20 Hz-20 kHz exponential sweep", both("--wave", "exp-sweep") + both("--freq", "20")
     + both("--end-freq", "20000"), ["sine", "20/20000"]),
    ("20 Hz-20 kHz linear sweep", both("--wave", "lin-sweep") + both("--freq", "20")
     + both("--end-freq", "20000"), ["sine", "20:20000"]),
    ("20 Hz-20 kHz synchronized sweep", both("--wave", "sync-sweep") + both("--freq", "20")
     + both("--end-freq", "20000"), ["sine", "20/20000"]),
    ("white noise", both("--wave", "white") + both("--level", "-20"), ["whitenoise"]),
    ("pink noise", both("--wave", "pink") + both("--level", "-20"), ["pinknoise"]),
    ("white noise, TPDF dither", both("--wave", "white") + both("--level", "-20")
     + ["--dither", "tpdf"], ["whitenoise"]),
    ("periodic white noise, 65536 frames", both("--wave", "white") + both("--level", "-20")
     + ["--period", "65536"], None),
    ("periodic pink noise, 65536 frames", both("--wave", "pink") + both("--level", "-20")
     + ["--period", "65536"], None),
    ("periodic white noise, 1-8 kHz, 16384 frames", both("--wave", "white") + both("--freq", "1000")
     + both("--end-freq", "8000") + ["--period", "16384"], None),
    ("multitone, 3 per octave, 65536 frames", both("--wave", "multitone") + both("--level", "-15")
     + ["--tones-per-octave", "3", "--period", "65536"], None),
    ("octave noise at 1 kHz", both("--wave", "octave-noise") + both("--freq", "1000"), None),
    ("third-octave noise at 1 kHz", both("--wave", "third-octave-noise") + both("--freq", "1000"),
     None),
    ("tone bursts at 1 kHz", both("--wave", "tone-burst") + both("--freq", "1000"), None),
    ("cea-2010 (63 Hz bursts)", ["--preset", "cea-2010"], None),
    ("smpte-imd (60 Hz + 7 kHz)", ["--preset", "smpte-imd"], sines_in_both(60, 7000)),
    ("din-imd (250 Hz + 8 kHz)", ["--preset", "din-imd"], sines_in_both(250, 8000)),
    ("ccif (19 + 20 kHz)", ["--preset", "ccif"], sines_in_both(19000, 20000)),
    ("polarity (200 + 400 Hz)", ["--preset", "polarity"], sines_in_both(200, 400)),
    ("jtest", ["--preset", "jtest"], None),
    ("1 kHz sine with --levels", both("--freq", "1000") + ["--levels"], ["sine", "1000"]),
]
YARDSTICK = "pink noise"


def run(command, cpus):
    """Wall seconds and peak resident memory (MiB) of one process, its output discarded."""
    start = time.perf_counter()
    pin = (lambda: os.sched_setaffinity(0, cpus)) if cpus else None
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               preexec_fn=pin)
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
    parser.add_argument("--yardstick", help="the sorvel-render whose pink noise signals without a "
                                            "sox counterpart are held to (default: --render)")
    parser.add_argument("--cpus", help="processors to run every process on, e.g. 0,1")
    args = parser.parse_args()
    cpus = {int(c) for c in args.cpus.split(",")} if args.cpus else None
    signals = [row for row in SIGNALS if not args.only or row[0] == YARDSTICK
               or any(text in row[0] for text in args.only)]
    fmt = ["--rate", RATE, "--bits", "24", "--channels", "2", "--seconds", args.seconds,
           "--quiet", "-o", "/dev/null"]
    sox_fmt = ["-r", RATE, "-b", "24", "-c", "2", "-t", "wav", "/dev/null", "synth", args.seconds]
    yardstick = args.yardstick or args.render
    results = {}
    for name, options, synth in signals:
        commands = {"ours": [args.render, *options, *fmt]}
        if synth:
            commands["sox"] = ["sox", "-n", *sox_fmt, *synth]
        if name == YARDSTICK:
            commands["yardstick"] = [yardstick, *options, *fmt]
        times = {key: [] for key in commands}
        memory = {key: 0.0 for key in commands}
        for round_ in range(args.rounds):
            order = list(commands) if round_ % 2 == 0 else list(reversed(commands))
            for key in order:
                elapsed, rss = run(commands[key], cpus)
                times[key].append(elapsed)
                memory[key] = max(memory[key], rss)
        results[name] = ({key: statistics.median(t) for key, t in times.items()}, memory)
        print(f"{name}: done", file=sys.stderr)

    pink = results[YARDSTICK][0]["yardstick"]
    where = f"on processors {args.cpus}" if args.cpus else "on every processor"
    print(f"{args.seconds} s at 192 kHz, 24-bit stereo, to /dev/null, {where}; medians of "
          f"{args.rounds} rounds; sorvel-render: {args.render}; yardstick: {yardstick}, whose "
          f"pink noise took {pink:.2f} s\n")
    print("| signal | sorvel-render | peak memory | sox | ratio to sox | ratio to the yardstick's "
          "pink noise |")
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
