#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Reads the test-signal mode's WAV files back with programs we did not write: soxi and sox (the
header's fields and every sample), libsndfile's sndfile-info (the header, with none of its
warnings), and Python's wave module for the PCM formats it reads (8 and 16 bits).

SIGNAL_WAV_FILE names the program that writes a 1 kHz sine at half full scale in any format.
"""

import math
import os
import struct
import subprocess
import tempfile
import unittest
import wave

WRITER = os.environ.get("SIGNAL_WAV_FILE", "signal_wav_file")

# encoding: (bits, soxi's encoding, decoded sample's step of full scale)
ENCODINGS = {
    "u8": (8, "Unsigned Integer PCM", 1 / 127),
    "s16": (16, "Signed Integer PCM", 1 / 32767),
    "s24": (24, "Signed Integer PCM", 1 / 8388607),
    "s32": (32, "Signed Integer PCM", 1 / 2147483647),
    "f32": (32, "Floating Point PCM", 2**-24),
}

# The PCM header of 8 and 16 bits; WAVE_FORMAT_EXTENSIBLE with its fact chunk for the others.
HEADER_SIZE = {"u8": 44, "s16": 44, "s24": 80, "s32": 80, "f32": 80}

CASES = [
    (rate, channels, encoding, frames)
    for encoding in ENCODINGS
    for rate, channels, frames in [(8000, 1, 4000), (48000, 2, 4800), (384000, 2, 3841),
                                   (22050, 1, 2206), (8000, 1, 4001)]
]


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


class WavReadersTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.folder.cleanup()

    def write(self, rate, channels, encoding, frames):
        path = os.path.join(self.folder.name, f"{encoding}_{rate}_{channels}.wav")
        subprocess.run([WRITER, path, str(rate), str(channels), encoding, str(frames)], check=True)
        return path

    def test_sox_reads_every_field_and_sample(self):
        for rate, channels, encoding, frames in CASES:
            with self.subTest(rate=rate, channels=channels, encoding=encoding):
                path = self.write(rate, channels, encoding, frames)
                bits, name, step = ENCODINGS[encoding]
                self.assertEqual(run("soxi", "-r", path).strip(), str(rate))
                self.assertEqual(run("soxi", "-c", path).strip(), str(channels))
                self.assertEqual(run("soxi", "-b", path).strip(), str(bits))
                self.assertEqual(run("soxi", "-s", path).strip(), str(frames))
                self.assertEqual(run("soxi", "-e", path).strip(), name)
                raw = subprocess.run(["sox", path, "-t", "f64", "-"], check=True,
                                     capture_output=True).stdout
                values = struct.unpack(f"<{frames * channels}d", raw)
                for i in range(0, frames, 7):
                    expected = 0.5 * math.sin(2 * math.pi * 1000 * i / rate)
                    for c in range(channels):
                        # sox reads 8-bit as (x - 128) / 128, the others as x / 2^(b-1). 8-bit
                        # tones store 128 + F x 127 A, on the midpoint, except at the window's
                        # rates, where they keep its (F + 1) x 127 A and rest at 127 A.
                        got = values[i * channels + c]
                        if encoding == "u8" and rate in (22050, 44100):
                            got = (got * 128 + 128) / 127 - 0.5
                        elif encoding == "u8":
                            got = got * 128 / 127
                        elif encoding != "f32":
                            got = got * 2 ** (bits - 1) / (2 ** (bits - 1) - 1)
                        self.assertAlmostEqual(got, expected, delta=0.6 * step + 1e-9,
                                               msg=f"frame {i}")

    def test_sndfile_reads_every_header_without_a_warning(self):
        for rate, channels, encoding, frames in CASES:
            with self.subTest(rate=rate, channels=channels, encoding=encoding):
                path = self.write(rate, channels, encoding, frames)
                info = run("sndfile-info", path)
                # libsndfile notes every odd-sized data chunk, sox's own files too, even when the
                # pad byte RIFF asks for follows it, as it does here (counted by the RIFF size).
                odd = "*** 'data' chunk should be an even number of bytes in length.\n"
                data = frames * channels * ENCODINGS[encoding][0] // 8
                if data % 2:
                    self.assertEqual(os.path.getsize(path), HEADER_SIZE[encoding] + data + 1)
                    self.assertIn(f"RIFF : {HEADER_SIZE[encoding] - 8 + data + 1}\n", info)
                    info = info.replace(odd, "")
                self.assertNotIn("***", info)
                self.assertIn(f"Sample Rate : {rate}\n", info)
                self.assertIn(f"Frames      : {frames}\n", info)
                self.assertIn(f"Channels    : {channels}\n", info)
                if encoding in ("s24", "s32", "f32"):
                    self.assertIn("WAVE_FORMAT_EXTENSIBLE", info)
                    self.assertIn("IEEE float" if encoding == "f32" else "format : pcm", info)

    def test_python_wave_reads_the_pcm_formats(self):
        for rate, channels, encoding, frames in CASES:
            if encoding not in ("u8", "s16"):
                continue
            with self.subTest(rate=rate, channels=channels, encoding=encoding):
                with wave.open(self.write(rate, channels, encoding, frames)) as w:
                    self.assertEqual(w.getframerate(), rate)
                    self.assertEqual(w.getnchannels(), channels)
                    self.assertEqual(w.getsampwidth(), ENCODINGS[encoding][0] // 8)
                    self.assertEqual(w.getnframes(), frames)
                    self.assertEqual(len(w.readframes(frames)),
                                     frames * channels * ENCODINGS[encoding][0] // 8)


if __name__ == "__main__":
    unittest.main()
