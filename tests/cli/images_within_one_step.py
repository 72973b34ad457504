#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Compares the images two renderers make for a table of settings: headers identical, the same
number of samples, and every sample within one step of the other's.

    images_within_one_step.py REFERENCE_RENDERER OTHER_RENDERER_COMMAND...

The other renderer is a command (e.g. an arm64 build under qemu). Prints, per setting, how many
samples differ by one step; exits 1 when any differ by more or the formats disagree."""

import array
import subprocess
import sys
import wave
import io

HARMONICS = "100,50,33,25,20,17,14,12,11,10"
SETTINGS = [
    ["--seconds", "1"],
    ["--bits", "16", "--rate", "44100", "--seconds", "2", "--freq-l", "1000", "--level-l", "0"],
    ["--channels", "2", "--bits", "16", "--rate", "44100", "--seconds", "2",
     "--harmonics-l", HARMONICS, "--harmonics-r", HARMONICS, "--freq-r", "466.16"],
    ["--channels", "2", "--bits", "8", "--seconds", "2", "--wave-l", "triangle",
     "--wave-r", "sawtooth", "--freq-r", "12345.67", "--level-r", "-3.5"],
    ["--bits", "16", "--seconds", "1", "--wave-l", "rectangle", "--freq-l", "0.5"],
    ["--bits", "16", "--rate", "44100", "--seconds", "1", "--freq-l", "1e300", "--level-l", "-1"],
    ["--bits", "16", "--seconds", "1", "--freq-l", "96000", "--harmonics-l", HARMONICS],
]


def render(command, settings):
    image = subprocess.run([*command, *settings, "-o", "-"], capture_output=True, check=True).stdout
    with wave.open(io.BytesIO(image)) as reader:
        params = reader.getparams()
        frames = reader.readframes(params.nframes)
    if params.sampwidth == 1:
        samples = array.array("B", frames)
    else:
        samples = array.array("h", frames)
    return image[:44], params, samples


def main():
    reference, other = [sys.argv[1]], sys.argv[2:]
    failures = 0
    for settings in SETTINGS:
        header_a, params_a, a = render(reference, settings)
        header_b, params_b, b = render(other, settings)
        if header_a != header_b or params_a != params_b or len(a) != len(b):
            print(f"FAIL {' '.join(settings)}: formats differ: {params_a} / {params_b}")
            failures += 1
            continue
        steps = [abs(x - y) for x, y in zip(a, b)]
        off_by_one = sum(1 for d in steps if d == 1)
        worst = max(steps, default=0)
        verdict = "ok" if worst <= 1 else "FAIL"
        failures += worst > 1
        print(f"{verdict} {' '.join(settings)}: {len(a)} samples, {off_by_one} one step apart, "
              f"largest difference {worst}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
