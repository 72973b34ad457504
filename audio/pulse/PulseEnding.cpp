// SPDX-License-Identifier: MIT
// When a sound has ended: heard to its last frame, or given up on a server that stopped answering.

#include <pulse/rtclock.h>

#include <utility>

#include "audio/pulse/detail/PulseEngine.h"

namespace sorvel {

void PulsePlayer::Engine::ExtendDeadline(Sound& sound) {
  // The server holds at most its buffer's worth; asked for nothing more for longer than that and
  // the slack, it has stopped answering.
  const pa_usec_t allowed = kServerBufferUsec + kEndSlackUsec;
  if (sound.deadline) {
    pa_context_rttime_restart(context, sound.deadline, pa_rtclock_now() + allowed);
  } else {
    sound.deadline = StartTimer(allowed, DeadlineThunk);
  }
}

// The end of a sound is when its last frame has been heard. The server's report of the drain can
// come well after that (pipewire-pulse answers one or two graph cycles late, about 40 ms), and, on
// PulseAudio, before it (the device's buffer is still to play), so the playing position decides:
// asked for when the last frame is written, again when the rest should have been heard, and once
// more when the drain is reported.
void PulsePlayer::Engine::CheckHeard(Sound& sound) {
  if (sound.timing) return;
  sound.timing = pa_stream_update_timing_info(sound.stream, TimingThunk, this);
  if (!sound.timing && sound.drained) End(PlayEnding::kHeardToEnd);
}

void PulsePlayer::Engine::OnDrained(pa_stream* stream, bool success) {
  if (!current || stream != current->stream) return;
  pa_operation_unref(std::exchange(current->drain, nullptr));
  if (!success) return End(PlayEnding::kInterrupted);
  current->drained = true;
  CheckHeard(*current);
}

void PulsePlayer::Engine::OnTimingUpdated(pa_stream* stream, bool success) {
  if (!current || stream != current->stream) return;
  Sound& sound = *current;
  pa_operation_unref(std::exchange(sound.timing, nullptr));
  pa_usec_t heard = 0;
  const bool known = success && pa_stream_get_time(stream, &heard) >= 0;
  const pa_usec_t duration = sound.WrittenUsec();
  if (known && heard + kHeardSlackUsec >= duration) return End(PlayEnding::kHeardToEnd);
  if (!known) {
    // Without a position, the drain's report is the end.
    if (sound.drained) End(PlayEnding::kHeardToEnd);
    return;
  }
  const pa_usec_t rest = duration - heard;
  if (sound.heard) {
    pa_context_rttime_restart(context, sound.heard, pa_rtclock_now() + rest);
  } else {
    sound.heard = StartTimer(rest, HeardThunk);
  }
}

void PulsePlayer::Engine::End(PlayEnding ending) {
  std::unique_ptr<Sound> sound = std::move(current);
  Teardown(*sound);
  if (onEnd) onEnd(sound->ticket, ending);
}

void PulsePlayer::Engine::Silence() {
  if (std::unique_ptr<Sound> sound = std::move(current)) Teardown(*sound);
}

pa_time_event* PulsePlayer::Engine::StartTimer(uint64_t afterUsec, pa_time_event_cb_t callback) {
  return pa_context_rttime_new(context, pa_rtclock_now() + afterUsec, callback, this);
}

void PulsePlayer::Engine::DrainThunk(pa_stream* stream, int success, void* self) {
  static_cast<Engine*>(self)->OnDrained(stream, success != 0);
}

void PulsePlayer::Engine::TimingThunk(pa_stream* stream, int success, void* self) {
  static_cast<Engine*>(self)->OnTimingUpdated(stream, success != 0);
}

void PulsePlayer::Engine::DeadlineThunk(pa_mainloop_api*, pa_time_event* timer,
                                        const struct timeval*, void* self) {
  auto* engine = static_cast<Engine*>(self);
  if (!engine->current || timer != engine->current->deadline) return;
  Sound& sound = *engine->current;
  if (sound.started && sound.incoming && !sound.incoming->Closed() &&
      sound.source->ReadyBytes() == 0) {
    // Waiting for the writer, not for the server.
    return engine->ExtendDeadline(sound);
  }
  engine->End(sound.started ? PlayEnding::kInterrupted : PlayEnding::kNotPlayed);
}

void PulsePlayer::Engine::HeardThunk(pa_mainloop_api*, pa_time_event* timer, const struct timeval*,
                                     void* self) {
  auto* engine = static_cast<Engine*>(self);
  if (!engine->current || timer != engine->current->heard) return;
  // Drained, the rest has now been heard; before that, the position is asked for again.
  if (engine->current->drained) return engine->End(PlayEnding::kHeardToEnd);
  engine->CheckHeard(*engine->current);
}

}  // namespace sorvel
