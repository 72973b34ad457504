# SPDX-License-Identifier: MIT
"""A looped signal played and recorded from the sink's monitor, checked against the period it
repeats: every recorded frame from the first to the last one of the loop is the period's next
frame, or the recording has a discontinuity there (a frame missing, repeated or replaced by
silence). Shared by the loop tests and bench/audio/loop_glitches.py."""

import os
import signal
import subprocess
import time

import numpy as np

from sound_check import Image, Recording

# A stereo loop the sink takes as it is (44100 Hz, 16-bit), so the monitor holds it bit for bit:
# 437 and 660 Hz: no two frames of the 44100-frame period are alike (with two odd frequencies
# the second half of each half-period would mirror the first).
LOOP_SETTINGS = ["--channels", "2", "--bits", "16", "--rate", "44100", "--seconds", "1",
                 "--freq-l", "437", "--freq-r", "660", "--level-l", "-6", "--level-r", "-6"]


def _keys(frames):
    return (frames[:, 0].astype(np.int64) + 32768) * 65536 + (frames[:, 1].astype(np.int64) + 32768)


def _fade_at_the_stop(index, at, end, offset, n, fade_frames):
    """Whether the change at recorded frame `at` is the fade that ends the loop: within its last
    `fade_frames`, with every frame still found after it in its place. The fade scales the loop's
    own frames, so those it leaves unchanged (gains within half a step of 1) still match and
    stretch the end past its start; a lost or repeated frame moves every later one."""
    if at < end - fade_frames:
        return False
    later = np.arange(at, end)
    placed = index[at:end] >= 0
    return bool(np.all((later[placed] - index[at:end][placed]) % n == offset))


def discontinuities(recorded, period, fade_frames=4410):
    """(count, first, end): the discontinuities in recorded[first:end], the stretch from the first
    to the last frame found in the period; a change in its last `fade_frames` (100 ms at 44100 Hz)
    that keeps every later frame in place is the fade at the stop, not a discontinuity."""
    keys = _keys(period)
    order = np.argsort(keys, kind="stable")
    sorted_keys = keys[order]
    unique = np.ones(len(keys), dtype=bool)
    unique[1:] &= sorted_keys[1:] != sorted_keys[:-1]
    unique[:-1] &= sorted_keys[:-1] != sorted_keys[1:]
    found = _keys(recorded)
    at = np.clip(np.searchsorted(sorted_keys, found), 0, len(keys) - 1)
    known = sorted_keys[at] == found  # the frame is somewhere in the period
    index = np.where(known & unique[at], order[at], -1)  # where, when only once
    # A frame placed for sure is one of two in a row that follow each other in the period: a
    # lone match is a frame of the fade or of noise that happens to equal one of the period's.
    n = len(period)
    follows = (index[1:] >= 0) & (index[1:] == (index[:-1] + 1) % n)
    in_row = np.zeros(len(index), dtype=bool)
    in_row[:-1] |= follows
    in_row[1:] |= follows
    index = np.where(in_row, index, -1)
    # The stretch runs between frames that place the loop for sure (silence, which the period
    # begins with, is also what comes before and after it).
    where = np.flatnonzero(index >= 0)
    if len(where) == 0:
        return 0, 0, 0
    first, end = int(where[0]), int(where[-1]) + 1
    count, i = 0, first
    while i < end:
        anchors = np.flatnonzero(index[i:end] >= 0)
        if len(anchors) == 0:
            break
        a = i + int(anchors[0])
        offset = (a - index[a]) % n
        expected = period[(np.arange(a, end) - offset) % n]
        wrong = np.flatnonzero((recorded[a:end] != expected).any(axis=1))
        if len(wrong) == 0:
            break
        if _fade_at_the_stop(index, a + int(wrong[0]), end, offset, n, fade_frames):
            break
        count += 1
        # On from the next frame that is right again, wherever the loop has got to by then.
        after = a + int(wrong[0]) + 1
        right = np.flatnonzero(index[after:end] >= 0)
        if len(right) == 0:
            break
        i = after + int(right[0])
    return count, first, end


def play_loop(render, seconds, workdir, extra=(), on_start=None, settings=LOOP_SETTINGS):
    """Plays `settings` (LOOP_SETTINGS unless given: a one-second, 44100-frame period) with --play --loop for `seconds`, then sends SIGINT to its process group
    as Ctrl+C in a terminal would. Returns (recording samples, reference period, process,
    stderr, frames recorded when the signal was sent). `on_start` is called with the process once
    it has started."""
    reference = os.path.join(workdir, "period.wav")
    subprocess.run([render, *settings, "-o", reference], check=True)
    with Recording() as recording:
        process = subprocess.Popen([render, "--play", "--loop", *settings, *extra],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   start_new_session=True)
        if on_start:
            on_start(process)
        time.sleep(seconds)
        at_signal = os.path.getsize(recording._file.name) // 4
        os.killpg(process.pid, signal.SIGINT)
        _, stderr = process.communicate(timeout=10)
    return recording.samples, Image(reference).samples, process, stderr.decode(), at_signal
