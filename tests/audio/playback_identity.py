# SPDX-License-Identifier: MIT
"""How the program's sound appears to the server and its mixers: the stream and client names, and
the volume a mixer sets being kept for the next play."""

import json
import os
import re
import subprocess
import time

from sound_check import Image, Recording, rms, sounding
from playback_common import RENDER, PROBE, run, as_stereo, Workspace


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
                if os.environ.get("SORVEL_SOUND_SERVER") == "pipewire":
                    # WirePlumber would remember the volume by the role, shared with others.
                    self.assertNotIn("media.role", props)
                    self.assertEqual(props.get("application.id"), "io.github.sorvel.Sorvel")
                else:
                    self.assertIn(props.get("media.role"), MEDIA_ROLES)
                client = next(c for c in pactl_list("clients")
                              if str(c["index"]) == str(stream["client"]))
                self.assertEqual(client["properties"].get("application.name"), "Sorvel")
                self.finish(process)

    def test_streams_of_every_channel_count_have_one_identity(self):
        """A 5.1 or 7.1 stream is the same program to the mixer as a stereo one: the same names,
        icon, role and the key its volume is remembered under. (Named to run after the volume
        test, which counts the entries its own plays add.)"""
        identities = {}
        for layout in ("stereo", "5.1", "7.1"):
            with self.subTest(layout=layout):
                deadline = time.monotonic() + 5
                while sorvel_streams():  # the last play's stream, still ending
                    self.assertLess(time.monotonic(), deadline, "a stream stays")
                    time.sleep(0.05)
                process = subprocess.Popen(
                    [RENDER, "--play", "--layout", layout, "--bits", "16", "--rate", "44100",
                     "--seconds", "1"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                stream = self.await_stream(process)
                self.assertEqual(len(stream["channel_map"].split(",")),
                                 {"stereo": 2, "5.1": 6, "7.1": 8}[layout])
                props = stream["properties"]
                identities[layout] = {key: props.get(key) for key in (
                    "application.name", "application.id", "application.icon_name",
                    "media.name", "media.role", "media.icon_name", "module-stream-restore.id")}
                self.finish(process)
        self.assertEqual(identities["stereo"]["application.name"], "Sorvel")
        self.assertEqual(identities["stereo"]["application.icon_name"], "sorvel")
        self.assertEqual(identities["5.1"], identities["stereo"])
        self.assertEqual(identities["7.1"], identities["stereo"])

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

    def test_volume_of_another_program_of_the_role_leaves_the_level(self):
        """Another program playing as a reference tone would (role "production") is set to 70%:
        the next tone reaches the sink at the volume and the level it had before."""
        def play():
            """The volume the tone was given and its level at the sink."""
            with Recording() as recording:
                process = self.play("render", self.short)
                self.await_stream(process)
                time.sleep(0.5)  # past the restoring of its volume
                volume = {v["value_percent"] for v in self.await_stream(process)["volume"].values()}
                self.finish(process)
            return volume, rms(sounding(recording.samples))

        volume, level = play()
        other = subprocess.Popen(
            ["pacat", "--playback", "--raw", "--client-name=Other",
             "--property=application.name=Other", "--property=application.id=org.example.Other",
             "--property=media.role=production", "/dev/zero"])
        try:
            deadline = time.monotonic() + 5
            while not (streams := [s for s in pactl_list("sink-inputs")
                                   if s["properties"].get("application.id")
                                   == "org.example.Other"]):
                self.assertLess(time.monotonic(), deadline, "the other stream did not appear")
                time.sleep(0.05)
            run("pactl", "set-sink-input-volume", str(streams[0]["index"]), "70%")
            time.sleep(1.5)  # the databases are written a moment after a change
        finally:
            other.terminate()
            other.wait()
        volume_after, level_after = play()
        self.assertEqual(volume_after, volume, "the volume the tone was given")
        self.assertAlmostEqual(level_after / level, 1, delta=0.01)
