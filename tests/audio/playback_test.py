# SPDX-License-Identifier: MIT
"""Playback through a real private sound server (PulseAudio, or PipeWire with pipewire-pulse),
recorded from the null sink's monitor.

Classes that need a server are run by ctest under scripts/with-sound-server.sh, one server per
ctest entry; NoServer runs without one. sorvel-render writes the reference images (-o) and plays
them (--play); sorvel-play-probe drives the player for replacement, server loss and
outages, where the test stops the server and starts it again through SORVEL_SOUND_SERVER_CONTROL."""

import unittest

# Each topic in a module of its own; ctest names a class (or Class.test) from any of them.
from playback_channels import ManyChannels  # noqa: F401
from playback_course import NoServer, Outage, Replacement, ServerLoss  # noqa: F401
from playback_formats import FormatsPlay, StartUpTone, WideFormats  # noqa: F401
from playback_identity import Identity  # noqa: F401
from playback_loop import Devices, Loop, LoopUnderLoad  # noqa: F401
from playback_stop import StopWithCaller  # noqa: F401

if __name__ == "__main__":
    unittest.main(verbosity=2)
