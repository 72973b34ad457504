# SPDX-License-Identifier: MIT
"""Playback through a real private sound server (PulseAudio, or PipeWire with pipewire-pulse),
recorded from the null sink's monitor.

Classes that need a server are run by ctest under scripts/with-sound-server.sh, one server per
ctest entry; NoServer runs without one. sorvel-render writes the reference images (-o) and plays
them (--play); sorvel-play-probe drives the player for replacement, server loss and
outages, where the test stops the server and starts it again through SORVEL_SOUND_SERVER_CONTROL."""

import json
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import numpy as np

from sound_check import RATE, Image, Recording, align, pitch, rms, sounding

RENDER = os.environ["SORVEL_RENDER"]
PROBE = os.environ["SORVEL_PLAY_PROBE"]
PLAYER = os.environ["SORVEL_PLAY"]
TEN_MS = RATE // 100
# What an unsigned 8-bit 0x00 becomes at the sink: the bottom of the scale. An 8-bit tone rests
# above it and touches it for a few frames at its troughs; filler of 0x00 put before the tone is a
# run of hundreds of frames there, heard as a thump.
FULL_SCALE_NEGATIVE = -32768
LONGEST_TROUGH = 64  # frames at 44100 Hz (1.5 ms): longer than any trough at the levels used here


def longest_run_at_bottom(samples):
    """The most consecutive frames with a side at the bottom of the scale."""
    at_bottom = np.concatenate(([0], (samples == FULL_SCALE_NEGATIVE).any(axis=1), [0]))
    edges = np.flatnonzero(np.diff(at_bottom))
    return int((edges[1::2] - edges[::2]).max()) if len(edges) else 0


def run(*args, timeout=60, **kwargs):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=timeout, **kwargs)


def as_stereo(image):
    return np.column_stack([image.channel(0), image.channel(1)])


class Workspace(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="sorvel-playback-")
        self.addCleanup(self._dir.cleanup)

    def path(self, name):
        return os.path.join(self._dir.name, name)

    def render(self, name, *settings):
        out = self.path(name)
        result = run(RENDER, *settings, "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        return out

    def assertHeardWhole(self, recorded, image, anchor_seconds=0.5):
        """The recording holds the image bit for bit from within its first 10 ms to its very last
        frame, and nothing sounds after it."""
        reference = as_stereo(image)
        found = align(recorded, reference, int(anchor_seconds * RATE))
        self.assertIsNotNone(found, "the image is not in the recording")
        offset, first, end = found
        self.assertLessEqual(first, TEN_MS, f"the first {first} frames are missing")
        self.assertEqual(end, len(reference), f"cut after {end / RATE:.4f} s")
        self.assertFalse(recorded[offset + end:].any(), "sound after the end of the image")
        return offset

    def assertSilentBefore(self, recorded, image):
        """Nothing but silence reaches the sink before the image's first frame (an 8-bit stream
        must not begin with filler at the bottom of the scale)."""
        offset, first, _ = align(recorded, as_stereo(image), int(0.5 * RATE))
        before = recorded[:offset + first]
        self.assertFalse(before.any(), f"{np.count_nonzero(before.any(axis=1))} frames sound "
                         f"before the image, lowest {before.min()}")


class FormatsPlay(Workspace):
    """Every image format plays at its own pitch, length and level, left and right apart."""

    FORMATS = [(c, b, r) for c in (1, 2) for b in (8, 16) for r in (22050, 44100)]
    LEFT_HZ, RIGHT_HZ = 437.0, 1013.0  # no whole number of periods in a short stretch

    def test_every_format_through_render_play(self):
        for channels, bits, rate in self.FORMATS:
            with self.subTest(channels=channels, bits=bits, rate=rate):
                settings = ["--channels", str(channels), "--bits", str(bits), "--rate", str(rate),
                            "--seconds", "1", "--freq-l", str(self.LEFT_HZ), "--level-l", "-6",
                            "--freq-r", str(self.RIGHT_HZ), "--level-r", "-14"]
                out = self.path(f"{channels}-{bits}-{rate}.wav")
                with Recording() as recording:
                    result = run(RENDER, "--play", *settings, "-o", out)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.check(recording.samples, Image(out))

    def check(self, recorded, image):
        heard = sounding(recorded)
        length = len(heard) / RATE
        print(f"  {image.channels} ch {8 * image.width:2d} bit {image.rate} Hz: "
              f"length {length:.4f} s of {image.seconds:.4f}", end="", file=sys.stderr)
        self.assertAlmostEqual(length, image.seconds, delta=0.010)
        core = heard[TEN_MS:-TEN_MS]  # a resampling server rings a little at either end
        for c in (0, 1):
            expected_hz = self.LEFT_HZ if c == 0 or image.channels == 1 else self.RIGHT_HZ
            measured_hz = pitch(core[:, c], RATE)
            level, expected_level = rms(core[:, c]), rms(image.channel(c))
            peak, expected_peak = np.abs(heard[:, c]).max(), np.abs(image.channel(c)).max()
            print(f"; {'LR'[c]} {measured_hz:.2f} Hz rms {level:.0f}/{expected_level:.0f} "
                  f"peak {peak}/{expected_peak}", end="", file=sys.stderr)
            self.assertAlmostEqual(measured_hz / expected_hz, 1, delta=0.002)
            self.assertAlmostEqual(level / expected_level, 1, delta=0.02)
            self.assertAlmostEqual(peak / expected_peak, 1, delta=0.03)
        print(file=sys.stderr)
        if image.rate == RATE:  # no resampling in the server: the samples arrive untouched
            self.assertHeardWhole(recorded, image)
            self.assertSilentBefore(recorded, image)
        else:  # resampled: checked for filler at the bottom of the scale instead
            self.assertLess(longest_run_at_bottom(recorded), LONGEST_TROUGH, "a thump")


def wave_stream(samples, coding, data_bytes=None):
    """A WAV stream of `samples` ((n, channels) ints for 24-bit, floats for float) with the header
    the renderer writes for it: WAVE_FORMAT_EXTENSIBLE for 24-bit; the float format tag with a fact
    chunk for float, as other writers do. `data_bytes` overrides the data chunk's size."""
    frames, channels = samples.shape
    if coding == "s24":
        values = samples.astype("<i4").reshape(-1)
        data = b"".join(int(v).to_bytes(3, "little", signed=True) for v in values)
        width = 3
        guid = struct.pack("<H", 1) + bytes.fromhex("000000001000800000aa00389b71")
        fmt = struct.pack("<HHIIHHHHI", 0xFFFE, channels, RATE, RATE * channels * width,
                          channels * width, 8 * width, 22, 8 * width, 3 if channels == 2 else 4)
        chunks = b"fmt " + struct.pack("<I", len(fmt) + len(guid)) + fmt + guid
    else:
        data = samples.astype("<f4").tobytes()
        width = 4
        fmt = struct.pack("<HHIIHH", 3, channels, RATE, RATE * channels * width, channels * width,
                          32)
        chunks = (b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" +
                  struct.pack("<II", 4, frames))
    size = len(data) if data_bytes is None else data_bytes
    riff = b"WAVE" + chunks + b"data" + struct.pack("<I", size)
    return b"RIFF" + struct.pack("<I", min(len(riff) + size, 0xFFFFFFFF)) + riff, data


def send_in_pieces(process, header, data, piece=32768, pause=0.05):
    """The header, a pause (the player opens its stream meanwhile), then the data in pieces, as the
    renderer hands over its blocks; stops quietly when the player stops reading."""
    try:
        process.stdin.write(header)
        process.stdin.flush()
        time.sleep(pause)
        for at in range(0, len(data), piece):
            process.stdin.write(data[at:at + piece])
            process.stdin.flush()
        process.stdin.close()
    except BrokenPipeError:
        pass


class WideFormats(Workspace):
    """24-bit and float streams, as the renderer's test-signal mode writes them, played by
    sorvel-play as they arrive through a pipe into a float sink and recorded from its monitor: the
    server takes both formats as they are and a 24-bit sample is exact in float (both servers
    scale it by 2^-23), so every sample arrives as sent."""

    SECONDS = 1.0

    def setUp(self):
        super().setUp()
        result = run("pactl", "load-module", "module-null-sink", "sink_name=wide",
                     "format=float32le", f"rate={RATE}", "channels=2", "norewinds=1")
        self.assertEqual(result.returncode, 0, result.stderr)
        module = result.stdout.strip()
        self.addCleanup(run, "pactl", "unload-module", module)
        deadline = time.monotonic() + 10
        while "wide" not in run("pactl", "list", "short", "sinks").stdout.split():
            self.assertLess(time.monotonic(), deadline, "the float sink did not appear")
            time.sleep(0.05)

    def signal(self, coding):
        """Two sines (437 and 661 Hz) at 0.9 of full scale with a quiet third one under them, so
        that the low bits of every sample change."""
        t = np.arange(int(self.SECONDS * RATE)) / RATE
        x = np.column_stack([0.9 * np.sin(2 * np.pi * 437 * t) + 1e-4 * np.sin(2 * np.pi * 5 * t),
                             0.9 * np.sin(2 * np.pi * 661 * t) - 3e-5 * np.sin(2 * np.pi * 7 * t)])
        if coding == "s24":
            return np.round(x * 8388607).astype(np.int64)
        return x.astype(np.float32)

    def play(self, header, data):
        env = dict(os.environ, PULSE_SINK="wide")
        with Recording(sink="wide", coding="float32le") as recording:
            process = subprocess.Popen([PLAYER], stdin=subprocess.PIPE, stderr=subprocess.PIPE,
                                       env=env)
            send_in_pieces(process, header, data)
            stderr = process.stderr.read().decode()
            process.wait(timeout=30)
        self.assertEqual(process.returncode, 0, stderr)
        return recording.samples

    def test_24_bit_and_float_arrive_as_sent(self):
        for coding in ("s24", "float"):
            with self.subTest(coding=coding):
                sent = self.signal(coding)
                recorded = self.play(*wave_stream(sent, coding))
                scale = 8388608 if coding == "s24" else 1
                heard = sounding(recorded, threshold=1e-6)
                # The signal's first frame is silence (both sines start at 0): it is heard from its
                # second frame on.
                self.assertEqual(len(heard), len(sent) - 1, "length heard")
                differing = np.count_nonzero((heard * scale != sent[1:]).any(axis=1))
                print(f"  {coding}: {len(heard)} frames heard, {differing} differ from those sent",
                      file=sys.stderr)
                self.assertEqual(differing, 0)

    def test_takes_input_at_the_pace_of_playing(self):
        """An hour-long 384 kHz float stream (its length left open, as a stream's writer may):
        over three seconds the player takes about three seconds of sound and what the server and
        its buffer hold, not the hour, and stays small."""
        rate, frame_bytes = 384000, 8
        fmt = struct.pack("<HHIIHH", 3, 2, rate, rate * frame_bytes, frame_bytes, 32)
        header = (b"RIFF" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + b"fmt " +
                  struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", 0xFFFFFFFF))
        piece = np.zeros(rate // 10 * 2, dtype="<f4").tobytes()  # 0.1 s
        process = subprocess.Popen([PLAYER], stdin=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        sent = [0]

        def pump():
            try:
                process.stdin.write(header)
                while True:
                    process.stdin.write(piece)
                    sent[0] += len(piece)
            except (BrokenPipeError, ValueError):
                pass

        threading.Thread(target=pump, daemon=True).start()
        time.sleep(3)
        with open(f"/proc/{process.pid}/status") as status:
            peak_kib = int(re.search(r"VmHWM:\s+(\d+)", status.read()).group(1))
        taken = sent[0] / (rate * frame_bytes)
        self.assertIsNone(process.poll(), "the player stopped playing")
        process.kill()
        process.wait()
        print(f"  taken in 3 s: {taken:.2f} s of sound; peak resident {peak_kib} KiB",
              file=sys.stderr)
        # Three seconds played, two in the server's buffer, and a little in the pipe and the player.
        self.assertGreater(taken, 2.0)
        self.assertLess(taken, 6.5)
        self.assertLess(peak_kib, 32 * 1024)


class StartUpTone(Workspace):
    """Run on a fresh server, as the window's first play usually is."""

    def test_heard_whole_without_a_thump(self):
        """The tone the window starts with (mono, 8-bit, 22050 Hz, 3 s, 440 Hz at -10 dB): the
        server resamples it, so it is checked by pitch, level and length, and for a run of filler
        at the bottom of the scale."""
        out = self.path("start-up.wav")
        with Recording() as recording:
            result = run(RENDER, "--play", "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        image = Image(out)
        self.assertEqual((image.channels, 8 * image.width, image.rate), (1, 8, 22050))
        recorded = recording.samples
        self.assertLess(longest_run_at_bottom(recorded), LONGEST_TROUGH, "a thump")
        heard = sounding(recorded)
        self.assertAlmostEqual(len(heard) / RATE, 3.0, delta=0.010)
        core = heard[TEN_MS:-TEN_MS]  # the resampler rings a little at either end
        for c in (0, 1):
            self.assertAlmostEqual(pitch(core[:, c], RATE) / 440, 1, delta=0.002)
            self.assertAlmostEqual(rms(core[:, c]) / rms(image.channel(c)), 1, delta=0.02)


class Replacement(Workspace):
    def test_new_sound_replaces_the_old_from_its_beginning(self):
        first = self.render("a.wav", "--channels", "2", "--bits", "16", "--rate", "44100",
                            "--seconds", "3", "--freq-l", "437", "--freq-r", "443")
        second = self.render("b.wav", "--channels", "2", "--bits", "16", "--rate", "44100",
                             "--seconds", "1", "--freq-l", "877", "--freq-r", "661",
                             "--level-r", "-3")
        with Recording() as recording:
            result = run(PROBE, "play", first, "sleep", "500", "play", second, "end")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.splitlines()[-1], "finished")
        recorded = recording.samples
        a, b = as_stereo(Image(first)), as_stereo(Image(second))

        found = align(recorded, a, int(0.1 * RATE))
        self.assertIsNotNone(found, "the first tone was not heard")
        a_offset, a_first, a_end = found
        self.assertLessEqual(a_first, TEN_MS)
        heard_a = a_end / RATE
        self.assertGreater(heard_a, 0.3)
        self.assertLess(heard_a, 1.0)

        b_offset = self.assertHeardWhole(recorded, Image(second))
        switch, b_start = a_offset + a_end, b_offset
        gap = recorded[switch:b_start]
        print(f"  first tone heard {heard_a:.4f} s, then {len(gap) / RATE * 1000:.1f} ms of "
              f"silence, then the second tone whole", file=sys.stderr)
        self.assertGreaterEqual(b_start, switch, "the two tones overlap")
        self.assertFalse(gap.any(), "something sounds between the two tones")
        self.assertLess(len(gap) / RATE, 0.2)


class ServerLoss(Workspace):
    """The server goes away in the middle of a 3 s tone."""

    def kill_server_after(self, process, seconds):
        time.sleep(seconds)
        os.kill(int(os.environ["SORVEL_PULSE_PID"]), signal.SIGTERM)
        killed = time.monotonic()
        stdout, stderr = process.communicate(timeout=30)
        return stdout, stderr, time.monotonic() - killed

    def test_render_play_ends_with_a_note(self):
        process = subprocess.Popen([RENDER, "--play", "--seconds", "3"], text=True,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        _, stderr, after = self.kill_server_after(process, 0.8)
        self.assertEqual(process.returncode, 3, stderr)
        self.assertIn("sorvel-render: the sound output failed before the end", stderr)
        self.assertLess(after, 5)

    def test_player_goes_on_silently(self):
        image = self.render("a.wav", "--seconds", "3")
        process = subprocess.Popen(
            [PROBE, "play", image, "end", "play", image, "state", "sleep", "300", "state"],
            text=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        stdout, stderr, _ = self.kill_server_after(process, 0.8)
        self.assertEqual(process.returncode, 0, stderr)
        lines = stdout.splitlines()
        self.assertRegex(lines[0], r"^play [\d.]+ playing=1$")
        self.assertEqual(lines[1], "interrupted")
        self.assertRegex(lines[2], r"^play [\d.]+ playing=0$")
        self.assertEqual(lines[3:], ["playing=0", "playing=0"])

def server(action):
    """Stops or starts the private sound server, on the same socket and with the same state."""
    result = run(os.environ["SORVEL_SOUND_SERVER_CONTROL"], action)
    if result.returncode != 0:
        raise RuntimeError(f"sound server {action} failed: {result.stderr}")


class Probe:
    """sorvel-play-probe running STEPs, answering cues ("input" steps) one line at a time."""

    def __init__(self, *steps):
        self.process = subprocess.Popen([PROBE, *steps], text=True, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def line(self):
        return self.process.stdout.readline().rstrip("\n")

    def cue(self):
        self.process.stdin.write("\n")
        self.process.stdin.flush()

    def finish(self, timeout=30):
        stdout, stderr = self.process.communicate(timeout=timeout)
        return self.process.returncode, stdout.splitlines(), stderr

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.communicate()


class Outage(Workspace):
    """The server goes away and comes back on the same socket (a restart, a crash, logging out and
    in), or is started only after the player: the next Play after it is back is heard whole."""

    def setUp(self):
        super().setUp()
        self.image = self.render("a.wav", "--channels", "2", "--bits", "16", "--rate", "44100",
                                 "--seconds", "1", "--freq-l", "437", "--freq-r", "661")

    def start_probe(self, *steps):
        probe = Probe(*steps)
        self.addCleanup(probe.kill)
        return probe

    def assertNextPlayHeard(self, probe):
        with Recording() as recording:
            probe.cue()
            played, ending = probe.line(), probe.line()
        self.assertRegex(played, r"^play [\d.]+ playing=1$")
        self.assertEqual(ending, "finished")
        self.assertHeardWhole(recording.samples, Image(self.image))

    def outages(self, *seconds):
        steps = ["play", self.image, "end"] + ["input", "play", self.image, "end"] * len(seconds)
        probe = self.start_probe(*steps)
        self.assertRegex(probe.line(), r"^play [\d.]+ playing=1$")
        self.assertEqual(probe.line(), "finished")
        for gone in seconds:
            with self.subTest(outage_seconds=gone):
                server("stop")
                time.sleep(gone)
                server("start")
                self.assertNextPlayHeard(probe)
        status, rest, stderr = probe.finish()
        self.assertEqual((status, rest), (0, []), stderr)

    def test_outages_of_1_and_5_seconds(self):
        self.outages(1, 5)

    def test_outage_of_30_seconds(self):
        self.outages(30)

    def test_server_started_after_the_player(self):
        server("stop")
        probe = self.start_probe("play", self.image, "state", "input", "play", self.image, "end")
        played = probe.line()
        self.assertRegex(played, r"^play [\d.]+ playing=0$")
        self.assertLess(float(played.split()[1]), 1000)  # returns, rather than waiting
        self.assertEqual(probe.line(), "playing=0")
        server("start")
        self.assertNextPlayHeard(probe)
        status, rest, stderr = probe.finish()
        self.assertEqual((status, rest), (0, []), stderr)


# Media roles the sound servers know; a mixer groups and restores streams by them.
MEDIA_ROLES = {"video", "music", "game", "event", "phone", "animation", "production", "a11y",
               "test"}


def pactl_list(kind):
    return json.loads(run("pactl", "--format=json", "list", kind).stdout)


def sorvel_streams():
    """The sink inputs played by this program's players (the recorder's own are left out)."""
    return [s for s in pactl_list("sink-inputs")
            if s["properties"].get("application.process.binary", "").startswith("sorvel")]


def restore_keys():
    """The keys of the server's stream-restore database, read from its file."""
    if os.environ.get("SORVEL_SOUND_SERVER") == "pipewire":
        path = os.path.join(os.environ["XDG_STATE_HOME"], "wireplumber", "restore-stream")
        if not os.path.exists(path):
            return set()
        with open(path) as f:  # "Output/Audio:<property>:<value>:<field>=<value>" lines
            return {line.split("=", 1)[0].rsplit(":", 1)[0] for line in f
                    if line.startswith("Output/Audio:")}
    state = os.environ["PULSE_STATE_PATH"]
    keys = set()
    for name in os.listdir(state):
        if name.endswith("stream-volumes.tdb"):
            dump = run("tdbdump", os.path.join(state, name)).stdout
            keys |= set(re.findall(r'key\(\d+\) = "([^"]*)"', dump))
    return keys


class Identity(Workspace):
    """The stream says whose it is, so the mixer lists it as the program and keeps the volume the
    user gave it."""

    SETTINGS = ["--channels", "2", "--bits", "16", "--rate", "44100", "--freq-l", "437",
                "--freq-r", "661"]

    def setUp(self):
        super().setUp()
        self.long = self.render("long.wav", *self.SETTINGS, "--seconds", "2")
        self.short = self.render("short.wav", *self.SETTINGS, "--seconds", "1")

    def play(self, player, image, *after):
        """Starts one play of `image` (self.long or self.short) through `player`: "render"
        (sorvel-render --play with the image's settings) or "probe" (then the STEPs `after`)."""
        if player == "render":
            seconds = "2" if image == self.long else "1"
            command = [RENDER, "--play", *self.SETTINGS, "--seconds", seconds]
        else:
            command = [PROBE, "play", image, "end", *after]
        return subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    def await_stream(self, process):
        deadline = time.monotonic() + 5
        while not (streams := sorvel_streams()):
            self.assertIsNone(process.poll(), "the player ended without a stream")
            self.assertLess(time.monotonic(), deadline, "no stream appeared")
            time.sleep(0.02)
        return max(streams, key=lambda stream: stream["index"])  # the newest

    def finish(self, process):
        stdout, stderr = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 0, stderr)
        return stdout

    def test_stream_and_client_name_the_program(self):
        for player in ("render", "probe"):
            with self.subTest(player=player):
                process = self.play(player, self.short)
                stream = self.await_stream(process)
                props = stream["properties"]
                self.assertEqual(props.get("application.name"), "Sorvel")
                self.assertEqual(props.get("application.icon_name"), "sorvel")
                self.assertIn(props.get("media.role"), MEDIA_ROLES)
                client = next(c for c in pactl_list("clients")
                              if str(c["index"]) == str(stream["client"]))
                self.assertEqual(client["properties"].get("application.name"), "Sorvel")
                self.finish(process)

    def assertVolume(self, stream, volume, what):
        percent = {v["value_percent"] for v in stream["volume"].values()}
        self.assertEqual(percent, {volume}, what)

    def assertVolumeApplied(self, process, volume, what):
        """The newest stream of `process` takes `volume`. WirePlumber restores a stream's volume a
        moment after the stream appears (pipewire-pulse may list it at 0% until then), so the
        volume is read until it is right or two seconds have passed."""
        deadline = time.monotonic() + 2
        stream = self.await_stream(process)
        while time.monotonic() < deadline:
            if {v["value_percent"] for v in stream["volume"].values()} == {volume}:
                break
            time.sleep(0.05)
            stream = self.await_stream(process)
        self.assertVolume(stream, volume, what)

    def test_mixer_volume_applies_on_the_next_play(self):
        with Recording():  # the recorder's own entries exist before the baseline
            pass
        time.sleep(1.5)  # the databases are written a moment after a change
        keys_before = restore_keys()
        # The volume is set during a play of one player; the same player's next play (in the same
        # process for the probe, as in the window) and the other player's plays follow it: both
        # are one program to the mixer.
        for player, volume, linear in (("render", "50%", 0.125), ("probe", "30%", 0.027)):
            with self.subTest(player=player, volume=volume):
                process = self.play(player, self.long, "input", "play", self.short, "end")
                stream = self.await_stream(process)
                run("pactl", "set-sink-input-volume", str(stream["index"]), volume)
                if player == "probe":
                    self.assertRegex(process.stdout.readline(), r"^play [\d.]+ playing=1$")
                    self.assertEqual(process.stdout.readline().strip(), "finished")
                    process.stdin.write("\n")
                    process.stdin.flush()
                    self.assertVolumeApplied(process, volume, "the probe's next play")
                self.finish(process)
                for follower in ("render", "probe"):
                    with Recording() as recording:
                        following = self.play(follower, self.short)
                        self.assertVolumeApplied(following, volume, f"{follower} after {player}")
                        self.finish(following)
                    level = rms(sounding(recording.samples)) / rms(as_stereo(Image(self.short)))
                    self.assertAlmostEqual(level / linear, 1, delta=0.03)
        time.sleep(1.5)
        added = restore_keys() - keys_before
        self.assertEqual(len(added), 1, f"entries added for the program: {sorted(added)}")


class NoServer(Workspace):
    """No sound server at all: nothing is played, nothing waits, the program goes on."""

    def setUp(self):
        super().setUp()
        runtime = self.path("runtime")
        os.mkdir(runtime, 0o700)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=runtime,
                        PULSE_SERVER="unix:" + os.path.join(runtime, "absent"))
        self.env.pop("SORVEL_PULSE_PID", None)

    def test_render_play_returns_with_a_note_and_still_writes(self):
        out = self.path("played.wav")
        started = time.monotonic()
        result = run(RENDER, "--play", "--bits", "16", "-o", out, env=self.env, timeout=30)
        took = time.monotonic() - started
        self.assertEqual(result.returncode, 3, result.stderr)
        self.assertEqual(result.stderr.splitlines()[-1],
                         "sorvel-render: no sound output takes the tone; nothing was played")
        self.assertLess(took, 5)
        reference = self.render("reference.wav", "--bits", "16")
        with open(out, "rb") as played, open(reference, "rb") as written:
            self.assertEqual(played.read(), written.read())

    def test_player_returns_at_once_and_goes_on(self):
        image = self.render("a.wav", "--seconds", "30", "--channels", "2", "--bits", "16",
                            "--rate", "44100")
        result = run(PROBE, "play", image, "sleep", "200", "state", "play", image, "state",
                     env=self.env, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        for line in (lines[0], lines[2]):
            self.assertRegex(line, r"^play [\d.]+ playing=0$")
            self.assertLess(float(line.split()[1]), 1000)  # returns, rather than waiting
        self.assertEqual([lines[1], lines[3]], ["playing=0", "playing=0"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
