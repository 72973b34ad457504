// SPDX-License-Identifier: MIT
// Stopping a stream with a fade. Closing a stream cuts it wherever the server happens to be, which
// is heard as a click; instead the samples from a little ahead of what is being heard up to the end
// of what the server holds are written over again, faded to silence, and the stream is closed once
// the fade has been heard. The server takes the rewritten part back from the sink as far as the
// sink allows (PulseAudio rewinds it), so the fade starts within a few tens of milliseconds.

#include <pulse/rtclock.h>
#include <pulse/sample.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "audio/pulse/detail/PulseEngine.h"

namespace sorvel {

void PulsePlayer::Engine::BeginFade(Sound& sound) {
  if (sound.fading) return;
  sound.fading = true;
  // Nothing of the sound's ordinary end applies any more.
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
  for (pa_time_event** timer : {&sound.deadline, &sound.heard}) {
    if (*timer) api->time_free(std::exchange(*timer, nullptr));
  }
  for (pa_operation** operation : {&sound.drain, &sound.timing}) {
    if (!*operation) continue;
    pa_operation_cancel(*operation);
    pa_operation_unref(std::exchange(*operation, nullptr));
  }
  if (!sound.started || !sound.stream || sound.history.End() == 0) return EndFade();
  sound.fadeLimit = StartTimer(kFadeLimitUsec, FadeLimitThunk);
  sound.timing = pa_stream_update_timing_info(sound.stream, FadeTimingThunk, this);
  if (!sound.timing) EndFade();
}

void PulsePlayer::Engine::OnFadeTiming(pa_stream* stream, bool success) {
  if (!current || stream != current->stream || !current->fading) return;
  Sound& sound = *current;
  pa_operation_unref(std::exchange(sound.timing, nullptr));
  const pa_timing_info* timing = success ? pa_stream_get_timing_info(stream) : nullptr;
  if (!timing || timing->read_index_corrupt || timing->read_index < 0) return EndFade();
  const pa_sample_spec* serverFormat = pa_stream_get_sample_spec(stream);
  const size_t frameBytes = FrameBytes(sound.format);
  const auto bytesOf = [&](pa_usec_t usec) {
    return static_cast<uint64_t>(pa_usec_to_bytes(usec, serverFormat));
  };

  if (sound.fadeHeardAt == 0) {
    // What is being heard is what the server has taken, less what the sink still holds of it.
    const uint64_t taken = static_cast<uint64_t>(timing->read_index);
    const uint64_t sinkHeld = std::min(taken, bytesOf(timing->sink_usec));
    const uint64_t written = sound.history.End();
    // The position was the server's when it answered; it has played on since (the answer's age),
    // and goes on while the rewritten samples travel to it: on a busy machine much more than the
    // usual lead.
    const pa_usec_t late = pa_timeval_age(&timing->timestamp) + timing->transport_usec;
    uint64_t from = taken - sinkHeld + bytesOf(kFadeLeadUsec + late);
    from -= from % frameBytes;
    if (from >= written) {
      // Nothing queued beyond that point: the sound ends there of itself.
      sound.fadeHeardAt = written;
    } else {
      std::vector<uint8_t> rest(static_cast<size_t>(written - from));
      if (!sound.history.Copy(from, rest)) return EndFade();
      const auto fadeFrames = static_cast<size_t>(bytesOf(kFadeUsec) / frameBytes);
      FadeToSilence(rest, sound.format, fadeFrames);
      if (pa_stream_write(stream, rest.data(), rest.size(), nullptr, static_cast<int64_t>(from),
                          PA_SEEK_ABSOLUTE) < 0) {
        return EndFade();
      }
      sound.fadeHeardAt = from + std::min<uint64_t>(rest.size(), fadeFrames * frameBytes);
    }
    // A sound that was short of its buffer's start-up fill starts now, so the fade is heard.
    if (pa_operation* trigger = pa_stream_trigger(stream, nullptr, nullptr)) {
      pa_operation_unref(trigger);
    }
  }
  pa_usec_t heard = 0;
  if (pa_stream_get_time(stream, &heard) >= 0 && bytesOf(heard) >= sound.fadeHeardAt) {
    return EndFade();
  }
  StartTimer(kFadePollUsec, FadePollThunk);
}

void PulsePlayer::Engine::EndFade() {
  Silence();
  // FadeOut waits for this.
  pa_threaded_mainloop_signal(loop, 0);
}

void PulsePlayer::Engine::FadeTimingThunk(pa_stream* stream, int success, void* self) {
  static_cast<Engine*>(self)->OnFadeTiming(stream, success != 0);
}

void PulsePlayer::Engine::FadePollThunk(pa_mainloop_api* api, pa_time_event* timer,
                                        const struct timeval*, void* self) {
  api->time_free(timer);
  auto* engine = static_cast<Engine*>(self);
  Sound* sound = engine->current.get();
  if (!sound || !sound->fading || sound->timing || !sound->stream) return;
  sound->timing = pa_stream_update_timing_info(sound->stream, FadeTimingThunk, engine);
  if (!sound->timing) engine->EndFade();
}

void PulsePlayer::Engine::FadeLimitThunk(pa_mainloop_api*, pa_time_event* timer,
                                         const struct timeval*, void* self) {
  auto* engine = static_cast<Engine*>(self);
  if (!engine->current || timer != engine->current->fadeLimit) return;
  engine->EndFade();
}

}  // namespace sorvel
