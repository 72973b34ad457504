#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Times the whole sorvel-render process against `sox -n ... synth` making the same signal in the
same format, for a 1 kHz sine, a 20 Hz-20 kHz exponential sweep and pink noise (48 kHz, 24-bit
stereo, 10 s each) and the window's most expensive image (30 s, 44100 Hz, 16-bit stereo, ten
harmonics on both channels, against one plain sine from sox). The two programs run alternately,
the order swapped every round, so that a busy, shared machine weighs on both alike; both write
their files into the same folder (sorvel-render is also timed writing to /dev/null, which shows
what the file, its sync and its rename cost, and writing its standard output over a plain file,
as sox writes, not synced and not renamed into place). Then both programs' 1 kHz and 997 Hz sines are
analysed by FFT (the whole 10 s, 4-term Blackman-Harris window, the sine on a bin): frequency
error, THD+N and noise from 20 Hz to 20 kHz. Prints markdown tables.

    bench/signal/vs_sox.py [--render build/release/cli/sorvel-render] [--rounds 21] [--folder DIR]
"""

import argparse
import math
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

import numpy

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SIGNAL_FORMAT = ["--rate", "48000", "--bits", "24", "--channels", "2", "--seconds", "10"]
SOX_SIGNAL_FORMAT = ["-r", "48000", "-b", "24", "-c", "2"]


def both(option, value):
    return [f"{option}-l", value, f"{option}-r", value]


# (name, sorvel-render's options, sox's format options, sox's synth arguments)
CASES = [
    ("1 kHz sine, 48 kHz 24-bit stereo, 10 s",
     SIGNAL_FORMAT + both("--freq", "1000") + both("--level", "0"),
     SOX_SIGNAL_FORMAT, ["synth", "10", "sine", "1000"]),
    ("20 Hz-20 kHz exponential sweep, 48 kHz 24-bit stereo, 10 s",
     SIGNAL_FORMAT + both("--wave", "exp-sweep") + both("--freq", "20")
     + both("--end-freq", "20000") + both("--level", "0"),
     SOX_SIGNAL_FORMAT, ["synth", "10", "sine", "20/20000"]),
    ("pink noise, 48 kHz 24-bit stereo, 10 s",
     SIGNAL_FORMAT + both("--wave", "pink") + both("--level", "-20"),
     SOX_SIGNAL_FORMAT, ["synth", "10", "pinknoise"]),
    ("window's worst case: 30 s, 44100 Hz 16-bit stereo, ten harmonics",
     ["--channels", "2", "--bits", "16", "--rate", "44100", "--seconds", "30",
      "--freq-l", "440", "--level-l", "0", "--harmonics-l", "100,90,80,70,60,50,40,30,20,10",
      "--freq-r", "659.26", "--level-r", "0", "--harmonics-r", "10,20,30,40,50,60,70,80,90,100"],
     ["-r", "44100", "-b", "16", "-c", "2"], ["synth", "30", "sine", "440"]),
]


def run(command):
    """Wall seconds and CPU seconds (user + system) of one run of command, a list of arguments or
    (arguments, file): standard output then goes to the file, truncated first, within the time."""
    arguments, output = command if isinstance(command, tuple) else (command, None)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    if output is None:
        subprocess.run(arguments, check=True, stdout=subprocess.DEVNULL)
    else:
        with open(output, "wb") as f:
            subprocess.run(arguments, check=True, stdout=f)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def time_case(commands, rounds):
    for command in commands.values():  # warm the page cache and check both work
        run(command)
    times = {name: [] for name in commands}
    order = list(commands)
    for _ in range(rounds):
        for name in order:
            times[name].append(run(commands[name]))
        order.reverse()
    return {name: (statistics.median(t[0] for t in runs) * 1000,
                   statistics.median(t[1] for t in runs) * 1000) for name, runs in times.items()}


# ---------------------------------------------------------------------------------------------
# Reading and analysing a WAV file

def read_wav(path):
    """(rate, samples as floats with 1.0 = 2^(bits-1), shape frames x channels) of a PCM or float
    WAV file, WAVE_FORMAT_EXTENSIBLE included (Python's wave module reads neither that nor
    24-bit)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], int.from_bytes(data[pos + 4:pos + 8], "little")
        body = data[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            fmt = body
        elif chunk == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    tag = int.from_bytes(fmt[0:2], "little")
    channels = int.from_bytes(fmt[2:4], "little")
    rate = int.from_bytes(fmt[4:8], "little")
    bits = int.from_bytes(fmt[14:16], "little")
    if tag == 0xFFFE:
        tag = int.from_bytes(fmt[24:26], "little")  # the subformat GUID's first two bytes
    width = bits // 8
    raw = numpy.frombuffer(samples[:len(samples) // (width * channels) * width * channels],
                           dtype=numpy.uint8)
    if tag == 3:
        values = raw.view("<f4").astype(float)
    elif width == 1:
        values = (raw.astype(float) - 128) / 128
    else:
        # Little-endian signed integers of any width, placed at the top of an int64.
        cells = raw.reshape(-1, width).astype(numpy.int64)
        word = numpy.zeros(len(cells), dtype=numpy.int64)
        for byte in range(width):
            word |= cells[:, byte] << (8 * (byte + 8 - width))
        values = (word >> (8 * (8 - width))).astype(float) / 2.0 ** (bits - 1)
    return rate, values.reshape(-1, channels)


BLACKMAN_HARRIS = (0.35875, 0.48829, 0.14128, 0.01168)


def blackman_harris(n):
    """The periodic 4-term window: a sine on a bin spreads over that bin and three on each side."""
    phase = 2 * numpy.pi * numpy.arange(n) / n
    return sum((-1) ** k * a * numpy.cos(k * phase) for k, a in enumerate(BLACKMAN_HARRIS))


def analyse_sine(x, rate, freq):
    """Frequency error (Hz), THD+N (dB) and noise without harmonics (dBFS, a full-scale sine being
    0 dBFS) of a sine of nominal frequency freq, 20 Hz to 20 kHz."""
    n = len(x)
    spectrum = numpy.abs(numpy.fft.rfft(x * blackman_harris(n))) ** 2
    bin_hz = rate / n
    k0 = round(freq / bin_hz)
    lobe = 5
    in_band = numpy.zeros(len(spectrum), dtype=bool)
    in_band[math.ceil(20 / bin_hz):math.floor(20000 / bin_hz) + 1] = True
    fundamental = spectrum[k0 - lobe:k0 + lobe + 1].sum()
    rest = in_band.copy()
    rest[k0 - lobe:k0 + lobe + 1] = False
    thd_n = 10 * math.log10(max(spectrum[rest].sum(), 1e-300) / fundamental)
    noise_only = rest.copy()
    for h in range(2, int(20000 / freq) + 1):
        noise_only[h * k0 - lobe:h * k0 + lobe + 1] = False
    amplitude = 2 * math.sqrt(spectrum[k0]) / (n * BLACKMAN_HARRIS[0])
    noise = 10 * math.log10(max(spectrum[noise_only].sum(), 1e-300) / fundamental) \
        + 20 * math.log10(amplitude)

    # The frequency from the phase advance between the two halves, each seen through its own
    # window at exactly freq.
    half = n // 2
    t = numpy.arange(half) / rate
    probe = blackman_harris(half) * numpy.exp(-2j * numpy.pi * freq * t)
    first, second = numpy.dot(x[:half], probe), numpy.dot(x[half:2 * half], probe)
    expected_turns = freq * half / rate
    advance = numpy.angle(second / first) / (2 * numpy.pi) - (expected_turns - round(expected_turns))
    advance -= round(advance)
    measured = freq + advance / (half / rate)
    return measured - freq, thd_n, noise, 20 * math.log10(amplitude)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--render", default=os.path.join(ROOT, "build/release/cli/sorvel-render"))
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("--folder", help="where both write their files (a new temporary folder)")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="sorvel-signal-vs-sox-", dir=args.folder) as folder:
        ours, theirs = os.path.join(folder, "sorvel.wav"), os.path.join(folder, "sox.wav")
        rows = []
        for index, (name, options, sox_format, synth) in enumerate(CASES):
            commands = {"sorvel-render": [args.render, *options, "-o", ours],
                        "sox": ["sox", "-n", *sox_format, theirs, *synth],
                        "sorvel-render, no file": [args.render, *options, "-o", "-"],
                        # Written as sox writes its file: over the old one, not synced.
                        "sorvel-render, plain file": ([args.render, *options, "-o", "-"],
                                                      os.path.join(folder, "plain.wav"))}
            medians = time_case(commands, args.rounds)
            rows.append((name, medians, commands))
            if index == 0:
                sines = {(1000.0, "sorvel-render"): read_wav(ours), (1000.0, "sox"): read_wav(theirs)}
        # 997 Hz, whose period is no whole number of samples: the rounding errors spread into noise.
        subprocess.run([args.render, *SIGNAL_FORMAT, *both("--freq", "997"), *both("--level", "0"),
                        "-o", ours], check=True)
        subprocess.run(["sox", "-n", *SOX_SIGNAL_FORMAT, theirs, "synth", "10", "sine", "997"],
                       check=True)
        sines[997.0, "sorvel-render"], sines[997.0, "sox"] = read_wav(ours), read_wav(theirs)

    print(f"{args.rounds} alternating rounds per case, medians of the whole process "
          f"(wall time; CPU = user + system, both cores counted)\n")
    print("| signal | sorvel-render | sox | ratio | sorvel-render to /dev/null "
          "| written as sox writes (ratio) |")
    print("|---|---:|---:|---:|---:|---:|")
    for name, medians, _ in rows:
        ours_ms, theirs_ms = medians["sorvel-render"], medians["sox"]
        no_file, plain = medians["sorvel-render, no file"], medians["sorvel-render, plain file"]
        print(f"| {name} | {ours_ms[0]:.1f} ms (CPU {ours_ms[1]:.1f}) "
              f"| {theirs_ms[0]:.1f} ms (CPU {theirs_ms[1]:.1f}) "
              f"| {ours_ms[0] / theirs_ms[0]:.2f} | {no_file[0]:.1f} ms (CPU {no_file[1]:.1f}) "
              f"| {plain[0]:.1f} ms ({plain[0] / theirs_ms[0]:.2f}) |")

    print("\nSines at 0 dBFS, 48 kHz 24-bit, left channel, whole 10 s, Blackman-Harris, "
          "20 Hz-20 kHz\n")
    print("| sine | program | frequency error | level | THD+N | noise (harmonics removed) |")
    print("|---|---|---:|---:|---:|---:|")
    for (freq, program), (rate, samples) in sines.items():
        error, thd_n, noise, level = analyse_sine(samples[:, 0], rate, freq)
        # A sine of exactly 48 samples a period repeats its rounding errors, which then lie on its
        # harmonics alone: what is left between them is the FFT's own floor.
        noise_text = f"{noise:.1f} dBFS" if noise > -200 else "below -200 dBFS"
        print(f"| {freq:g} Hz | {program} | {error:+.1e} Hz | {level:+.4f} dBFS | {thd_n:.1f} dB "
              f"| {noise_text} |")

    print("\nCommands:")
    for _, _, commands in rows:
        for command in list(commands.values())[:2]:
            print("    " + " ".join(os.path.relpath(part, ROOT) if part == args.render else
                                    os.path.basename(part) if part.endswith(".wav") else part
                                    for part in command))


if __name__ == "__main__":
    sys.exit(main())
