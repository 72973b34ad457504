#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Two builds of synth_bench side by side: runs them in turn, round after round, so that the load of
a shared machine falls on both alike, and prints for every benchmark the median over the rounds of
each build's medians, wall-clock and CPU time, and the ratio new / old. On a busy machine trust the
CPU time of the single-thread benchmarks: the calling thread does all their work.

  bench/synth/compare_builds.py OLD/bench/synth/synth_bench NEW/bench/synth/synth_bench \
      --filter '^fast/worst' --rounds 5
"""

import argparse
import json
import statistics
import subprocess
import tempfile


def medians(binary, pattern):
    """{benchmark name: (wall ms, cpu ms)} of the median aggregates of one run."""
    # The benchmark prints its own console report; the JSON goes to a file of its own.
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([binary, f"--benchmark_filter={pattern}", f"--benchmark_out={out.name}",
                        "--benchmark_out_format=json"], capture_output=True, check=True)
        report = json.load(out)
    found = {}
    for run in report["benchmarks"]:
        if run.get("aggregate_name") != "median":
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
        found[run["run_name"]] = (run["real_time"] * scale, run["cpu_time"] * scale)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--filter", default="^fast/worst")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()

    runs = {"old": [], "new": []}
    for _ in range(args.rounds):
        for which in ("old", "new"):
            runs[which].append(medians(getattr(args, which), args.filter))

    print(f"{'benchmark':48} {'wall old':>9} {'wall new':>9} {'ratio':>6}"
          f" {'cpu old':>8} {'cpu new':>8} {'ratio':>6}")
    for name in runs["old"][0]:
        old = [run[name] for run in runs["old"]]
        new = [run[name] for run in runs["new"] if name in run]
        if not new:
            continue
        wall_old, wall_new = (statistics.median(w for w, _ in r) for r in (old, new))
        cpu_old, cpu_new = (statistics.median(c for _, c in r) for r in (old, new))
        print(f"{name:48} {wall_old:9.2f} {wall_new:9.2f} {wall_new / wall_old:6.3f}"
              f" {cpu_old:8.2f} {cpu_new:8.2f} {cpu_new / cpu_old:6.3f}")


if __name__ == "__main__":
    main()
