#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Times the whole sorvel-render process for the most expensive image (30 s, 44100 Hz, 16-bit
stereo, both channels with all ten harmonics) from 440 Hz to the largest frequencies a double holds,
as sines and as shaped waves, and prints each median against the 440 Hz sine's. With --baseline, a
second renderer (an older build, say) runs the same commands, alternating with the first so that a
noisy, shared machine weighs on both alike, and the ratios between the two are printed as well.

    bench/synth/render_high_frequencies.py [--render build/release/cli/sorvel-render]
                                           [--baseline OTHER/sorvel-render] [--rounds 5]
"""

import argparse
import os
import statistics
import subprocess
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HARMONICS = "100,90,80,70,60,50,40,30,20,10"
TONES = [
    ("440", "sine"), ("50000", "sine"), ("100000", "sine"), ("1000000", "sine"), ("1e12", "sine"),
    ("1e300", "sine"), ("-1e300", "sine"), ("1.7976931348623157e308", "sine"), ("1e-300", "sine"),
    ("100000", "sawtooth"), ("1e12", "sawtooth"), ("1e300", "sawtooth"), ("1e300", "rectangle"),
    ("1e300", "triangle"),
]


def command(render, freq, wave, output):
    channel = ["--level-{c}", "0", "--wave-{c}", wave, "--harmonics-{c}", HARMONICS]
    args = [render, "--channels", "2", "--bits", "16", "--rate", "44100", "--seconds", "30",
            "--freq-l", freq, "--freq-r", freq, "-o", output]
    for c in "lr":
        args += [a.format(c=c) for a in channel]
    return args


def seconds(args):
    start = time.perf_counter()
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--render", default=os.path.join(ROOT, "build/release/cli/sorvel-render"))
    parser.add_argument("--baseline")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    renders = {"render": args.render}
    if args.baseline:
        renders["baseline"] = args.baseline

    medians = {}
    with tempfile.TemporaryDirectory(prefix="sorvel-high-") as folder:
        output = os.path.join(folder, "tone.wav")
        for freq, wave in TONES:
            times = {name: [] for name in renders}
            order = list(renders)
            for _ in range(args.rounds):
                for name in order:
                    times[name].append(seconds(command(renders[name], freq, wave, output)))
                order.reverse()
            medians[(freq, wave)] = {name: statistics.median(t) * 1000 for name, t in times.items()}

    print(f"medians of {args.rounds} runs, ms; render = {args.render}"
          + (f", baseline = {args.baseline}" if args.baseline else ""))
    yardstick = medians[("440", "sine")]["render"]
    for (freq, wave), by_render in medians.items():
        line = f"{freq:>24} Hz {wave:<9} render {by_render['render']:8.1f}" \
               f" ({by_render['render'] / yardstick:4.1f} x 440 Hz sine)"
        if "baseline" in by_render:
            line += f"   baseline {by_render['baseline']:8.1f}" \
                    f"   baseline / render = {by_render['baseline'] / by_render['render']:6.1f}"
        print(line)


if __name__ == "__main__":
    main()
