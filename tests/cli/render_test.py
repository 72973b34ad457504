# SPDX-License-Identifier: MIT
"""The renderer as a user runs it: its images read back by independent readers (Python's wave
module, sox) and compared byte for byte with an independent model of the arithmetic; its refusals
and its file handling."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import wave

import tone_model

RENDER = os.environ["SORVEL_RENDER"]
DEFAULT_SLIDERS = [100] + [0] * 9


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def render(*args, **kwargs):
    return subprocess.run([RENDER, *args], capture_output=True, timeout=120, **kwargs)


class Workspace(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="sorvel-render-test-")
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, name):
        return os.path.join(self.dir, name)


class FormatsReadBack(Workspace):
    FORMATS = [(c, b, r) for c in (1, 2) for b in (8, 16) for r in (22050, 44100)]

    def test_every_format_reads_back_in_wave_and_sox(self):
        for channels, bits, rate in self.FORMATS:
            with self.subTest(channels=channels, bits=bits, rate=rate):
                out = self.path(f"{channels}-{bits}-{rate}.wav")
                result = render("--channels", str(channels), "--bits", str(bits),
                                "--rate", str(rate), "--seconds", "2", "-o", out)
                self.assertEqual(result.returncode, 0, result.stderr)
                with wave.open(out, "rb") as w:
                    self.assertEqual(w.getnchannels(), channels)
                    self.assertEqual(w.getsampwidth(), bits // 8)
                    self.assertEqual(w.getframerate(), rate)
                    self.assertEqual(w.getnframes(), 2 * rate)
                self.assertEqual(os.path.getsize(out), 44 + 2 * rate * channels * bits // 8)
                info = subprocess.run(["soxi", out], capture_output=True, text=True, check=True)
                self.assertRegex(info.stdout, rf"Channels\s*: {channels}\n")
                self.assertRegex(info.stdout, rf"Sample Rate\s*: {rate}\n")
                self.assertRegex(info.stdout, rf"Precision\s*: {bits}-bit\n")
                self.assertRegex(info.stdout, rf"Duration\s*: 00:00:02.00 = {2 * rate} samples")

    def test_default_image(self):
        out = self.path("default.wav")
        self.assertEqual(render("-o", out).returncode, 0)
        data = read_bytes(out)
        self.assertEqual(len(data), 66194)
        self.assertEqual(data[:4], b"RIFF")
        self.assertEqual(data[44], 40)

    def test_every_play_time_of_the_list_is_accepted(self):
        for seconds in (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 30):
            with self.subTest(seconds=seconds):
                result = render("--seconds", str(seconds), "-o", "-")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(len(result.stdout), 44 + seconds * 22050)

    def test_standard_output_carries_the_same_bytes(self):
        out = self.path("file.wav")
        render("--bits", "16", "--wave-l", "triangle", "-o", out)
        piped = render("--bits", "16", "--wave-l", "triangle", "-o", "-")
        self.assertEqual(piped.returncode, 0)
        self.assertEqual(piped.stdout, read_bytes(out))


class FullWidthNumbers(Workspace):
    """Numbers typed with a Japanese input method read as their ASCII forms, on the window's path
    and on the test-signal path; a file name keeps its own characters."""

    # (typed, as ASCII): full-width digits, signs and point, and U+2212 MINUS SIGN.
    WINDOW = [("--channels", "２", "2"), ("--bits", "１６", "16"), ("--rate", "４４１００", "44100"),
              ("--seconds", "２", "2"), ("--freq-l", "４６６．１６", "466.16"),
              ("--level-l", "－６", "-6"), ("--level-r", "\u22123.5", "-3.5"),
              ("--freq-r", "＋８８０", "+880"),
              ("--harmonics-l", "１００,５０,0,0,0,0,0,0,0,７", "100,50,0,0,0,0,0,0,0,7")]
    SIGNAL = [("--rate", "４８０００", "48000"), ("--bits", "２４", "24"), ("--seconds", "０．２５", "0.25"),
              ("--level-l", "-１８", "-18"), ("--fade", "１０", "10"), ("--a4", "４３２", "432"),
              ("--freq-l", "A４", "A4")]

    def check_same_bytes(self, table):
        typed, plain = [], []
        for option, full_width, ascii_text in table:
            typed += [option, full_width]
            plain += [option, ascii_text]
        by_hand = render(*typed, "-o", "-")
        self.assertEqual(by_hand.returncode, 0, by_hand.stderr)
        self.assertEqual(by_hand.stdout, render(*plain, "-o", "-").stdout)

    def test_the_windows_formats(self):
        self.check_same_bytes(self.WINDOW)

    def test_test_signals(self):
        self.check_same_bytes(self.SIGNAL)

    def test_what_is_still_no_number_is_refused_and_names_keep_their_characters(self):
        for option, text in (("--level-l", "－６ｄＢ"), ("--rate", "４４１００Ｈｚ"), ("--seconds", "６。５")):
            with self.subTest(option=option, text=text):
                self.assertEqual(render(option, text, "-o", "-").returncode, 2)
        self.assertEqual(render("-o", self.path("６.wav")).returncode, 0)
        self.assertEqual(os.listdir(self.dir), ["６.wav"])


class MatchesIndependentModel(Workspace):
    # (channels, bits, rate, left, right): left/right are (freq, level, wave, sliders).
    CASES = [
        (1, 8, 22050, ("440", "-10", "sine", DEFAULT_SLIDERS), None),
        (2, 16, 44100, ("441", "0", "sawtooth", DEFAULT_SLIDERS),
         ("441", "0", "rectangle", DEFAULT_SLIDERS)),
        (2, 8, 44100, ("466.16", "-6", "triangle", DEFAULT_SLIDERS),
         ("1000", "-37.25", "sine", [100, 30, 0, 0, 5, 0, 0, 0, 0, 77])),
        (1, 16, 22050, ("30000", "-3.5", "sawtooth", DEFAULT_SLIDERS), None),
        (2, 16, 22050, ("22050", "0", "rectangle", DEFAULT_SLIDERS),
         ("11025", "0", "sawtooth", DEFAULT_SLIDERS)),
        (1, 16, 44100, ("12543.85", "0", "sine", [10] * 10), None),
        (2, 8, 22050, ("-440", "0", "triangle", DEFAULT_SLIDERS),
         ("0.5", "-1", "sine", [0, 0, 0, 0, 0, 0, 0, 0, 0, 100])),
    ]

    def test_images_equal_the_model(self):
        for channels, bits, rate, left, right in self.CASES:
            right = right or ("440", "-10", "sine", DEFAULT_SLIDERS)
            with self.subTest(channels=channels, bits=bits, rate=rate, left=left, right=right):
                args = ["--channels", str(channels), "--bits", str(bits), "--rate", str(rate),
                        "--seconds", "1", "-o", "-"]
                for side, (freq, level, wave_name, sliders) in (("l", left), ("r", right)):
                    args += [f"--freq-{side}", freq, f"--level-{side}", level,
                             f"--wave-{side}", wave_name,
                             f"--harmonics-{side}", ",".join(map(str, sliders))]
                result = render(*args)
                self.assertEqual(result.returncode, 0, result.stderr)
                expected = tone_model.image(channels, bits, rate, 1, left, right)
                self.assertEqual(len(result.stdout), len(expected))
                mismatches = [i for i in range(len(expected)) if result.stdout[i] != expected[i]]
                self.assertEqual(mismatches[:10], [])


class Refusals(Workspace):
    BAD = [
        (["--channels", "9"], "--channels"),
        (["--bits", "12"], "--bits"),
        (["--rate", "400000"], "--rate"),
        (["--seconds", "11s"], "--seconds"),
        (["--seconds", "0"], "--seconds"),
        (["--freq-l", "abc"], "--freq-l"),
        (["--freq-r", "1e999"], "--freq-r"),
        (["--level-l", " -3"], "--level-l"),
        (["--level-r", "-"], "--level-r"),
        (["--wave-l", "square"], "--wave-l"),
        (["--harmonics-l", "100,0,0"], "--harmonics-l"),
        (["--harmonics-r", "100,0,0,0,0,0,0,0,0,101"], "--harmonics-r"),
        (["--bogus", "1"], "--bogus"),
    ]

    def test_bad_values_are_refused_and_nothing_is_touched(self):
        out = self.path("existing.wav")
        with open(out, "wb") as f:
            f.write(b"keep me")
        for extra, option in self.BAD:
            with self.subTest(args=extra):
                result = render(*extra, "-o", out)
                self.assertEqual(result.returncode, 2)
                lines = result.stderr.decode().strip().splitlines()
                self.assertIn(option, lines[0])
                # One line of complaint; a command line that does not parse also gets the usage.
                self.assertTrue(all(line.startswith(("Usage: ", "Run sorvel-render --help"))
                                    for line in lines[1:]), lines)
                self.assertEqual(read_bytes(out), b"keep me")
        self.assertEqual(os.listdir(self.dir), ["existing.wav"])

    def test_missing_output_is_refused(self):
        result = render()
        self.assertEqual(result.returncode, 2)
        self.assertIn("-o", result.stderr.decode())

    def test_help_and_version(self):
        help_text = render("--help")
        self.assertEqual(help_text.returncode, 0)
        self.assertIn(b"--harmonics-l", help_text.stdout)
        version = render("--version")
        self.assertEqual(version.returncode, 0)
        self.assertRegex(version.stdout.decode(), r"^sorvel-render \d+\.\d+\.\d+\n$")


class AtomicWrites(Workspace):
    def test_failed_writes_leave_the_old_file_and_no_litter(self):
        existing = self.path("existing.wav")
        with open(existing, "wb") as f:
            f.write(b"old contents")
        blocker = self.path("plain-file")
        with open(blocker, "wb") as f:
            f.write(b"x")
        os.mkdir(self.path("folder"))
        targets = {
            "missing folder": self.path("no/such/dir/out.wav"),
            "under a regular file": os.path.join(blocker, "out.wav"),
            "a folder": self.path("folder"),
        }
        for name, target in targets.items():
            with self.subTest(name):
                result = render("-o", target)
                self.assertEqual(result.returncode, 1)
                self.assertIn(target, result.stderr.decode())
        self.assertEqual(read_bytes(existing), b"old contents")
        self.assertEqual(sorted(os.listdir(self.dir)), ["existing.wav", "folder", "plain-file"])
        self.assertEqual(os.listdir(self.path("folder")), [])

    def test_a_writable_file_in_a_locked_folder_and_a_pipe(self):
        """As a user, not root: a file the user may write in a folder the user may not write to is
        rewritten in place; a named pipe with a reader receives the image."""
        as_user = ["runuser", "-u", "nobody", "--"] if os.geteuid() == 0 else []
        os.chmod(self.dir, 0o777)
        target = self.path("tone.wav")
        with open(target, "wb") as f:
            f.write(b"old contents" * 10000)
        os.chmod(target, 0o666)
        os.chmod(self.dir, 0o555)
        self.addCleanup(os.chmod, self.dir, 0o755)
        result = subprocess.run([*as_user, RENDER, "-o", target], capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(read_bytes(target), render("-o", "-").stdout)
        refused = subprocess.run(
            [*as_user, RENDER, "-o", self.path("new.wav")], capture_output=True, timeout=60
        )
        self.assertEqual(refused.returncode, 1)
        self.assertIn("Permission denied", refused.stderr.decode())
        self.assertEqual(os.listdir(self.dir), ["tone.wav"])

        os.chmod(self.dir, 0o755)
        pipe = self.path("pipe")
        os.mkfifo(pipe)
        # The reader is there before the renderer starts, which refuses a pipe nobody reads.
        reader = os.open(pipe, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        writer = subprocess.Popen([RENDER, "-o", pipe], stderr=subprocess.PIPE)
        received = b""
        finished = False
        while True:
            finished = finished or writer.poll() is not None
            try:
                chunk = os.read(reader, 65536)
            except BlockingIOError:
                chunk = None
            if chunk:
                received += chunk
            elif finished:
                break  # the writer ended before this read, so all it wrote has been read
            else:
                time.sleep(0.005)
        self.assertEqual(writer.wait(timeout=60), 0, writer.stderr.read())
        writer.stderr.close()
        self.assertEqual(received, render("-o", "-").stdout)

    def test_success_replaces_the_file_whole(self):
        existing = self.path("existing.wav")
        with open(existing, "wb") as f:
            f.write(b"old contents" * 100000)
        self.assertEqual(render("-o", existing).returncode, 0)
        self.assertEqual(os.path.getsize(existing), 66194)
        self.assertEqual(os.listdir(self.dir), ["existing.wav"])


WORST_CASE = ["--channels", "2", "--bits", "16", "--rate", "44100", "--seconds", "30"]


def under_address_limit(kib, *args):
    return subprocess.run(
        ["prlimit", f"--as={kib * 1024}", RENDER, *args], capture_output=True, timeout=120
    )


def sanitized():
    """AddressSanitizer reserves terabytes of shadow memory: an address-space limit means nothing."""
    with open(RENDER, "rb") as f:
        return b"AddressSanitizer" in f.read()


class BuildFailures(Workspace):
    def smallest_limit_for_a_small_image(self, out):
        """The least address space, in MiB steps, in which a one-second tone renders."""
        low, high = 1, 4096
        while low < high:
            mid = (low + high) // 2
            if under_address_limit(mid * 1024, "--seconds", "1", "-o", out).returncode == 0:
                high = mid
            else:
                low = mid + 1
        return low * 1024

    @unittest.skipIf(sanitized(), "not applicable to a sanitizer build")
    def test_the_largest_image_beyond_the_address_space_writes_nothing(self):
        limit = self.smallest_limit_for_a_small_image(self.path("small.wav"))
        existing = self.path("existing.wav")
        with open(existing, "wb") as f:
            f.write(b"old contents")
        for target in (existing, self.path("new.wav")):
            with self.subTest(target=target):
                result = under_address_limit(limit, *WORST_CASE, "-o", target)
                self.assertEqual(result.returncode, 1, result.stderr)
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertRegex(lines[0], r"^sorvel-render: cannot build the tone: \S")
        self.assertEqual(read_bytes(existing), b"old contents")
        self.assertEqual(sorted(os.listdir(self.dir)), ["existing.wav", "small.wav"])
        # Given room, the same command builds it.
        result = under_address_limit(limit + 64 * 1024, *WORST_CASE, "-o", self.path("new.wav"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(os.path.getsize(self.path("new.wav")), 5292044)


if __name__ == "__main__":
    unittest.main(verbosity=2)
