// SPDX-License-Identifier: MIT
// One sound's stream: opened on the server, fed as the server asks, and closed.

#include <pulse/proplist.h>
#include <pulse/sample.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "audio/pulse/detail/ChannelMap.h"
#include "audio/pulse/detail/PulseEngine.h"
#include "audio/pulse/detail/StreamIdentity.h"

namespace sorvel {
namespace {

// Pairs each encoding with the little-endian server format of the same width. A value outside the
// enum falls through to PA_SAMPLE_INVALID, for which the library refuses to create a stream, so
// OpenStream returns false.
pa_sample_format_t ServerFormat(SampleEncoding encoding) {
  switch (encoding) {
    case SampleEncoding::kUnsigned8:
      return PA_SAMPLE_U8;
    case SampleEncoding::kSigned16:
      return PA_SAMPLE_S16LE;
    case SampleEncoding::kSigned24:
      return PA_SAMPLE_S24LE;
    case SampleEncoding::kSigned32:
      return PA_SAMPLE_S32LE;
    case SampleEncoding::kFloat32:
      return PA_SAMPLE_FLOAT32LE;
  }
  return PA_SAMPLE_INVALID;
}

// Only the second field, the target length, is set; the all-ones value leaves the others to the
// server. At 48000 Hz, 16-bit stereo, each second of kServerBufferUsec comes to 192000 bytes.
pa_buffer_attr ServerBuffer(const pa_sample_spec& format) {
  constexpr auto kServerDefault = static_cast<uint32_t>(-1);
  return {kServerDefault, static_cast<uint32_t>(pa_usec_to_bytes(kServerBufferUsec, &format)),
          kServerDefault, kServerDefault, kServerDefault};
}

}  // namespace

// Needs a ready connection whose server info has arrived, because streamRole is settled there. On
// failure sound.stream stays null and nothing is left for Teardown to close.
bool PulsePlayer::Engine::OpenStream(Sound& sound) {
  const pa_sample_spec format{ServerFormat(sound.format.encoding),
                              static_cast<uint32_t>(sound.format.rate),
                              static_cast<uint8_t>(sound.format.channels)};
  pa_proplist* properties = NewStreamProperties(streamRole);
  const std::optional<pa_channel_map> map = ServerChannelMap(sound.format);
  pa_stream* stream =
      pa_stream_new_with_proplist(context, kMediaName, &format, map ? &*map : nullptr, properties);
  // The stream keeps its own copy of the properties, so the list is freed whether or not creation
  // succeeded.
  pa_proplist_free(properties);
  if (!stream) return false;
  pa_stream_set_state_callback(stream, StreamStateThunk, this);
  pa_stream_set_write_callback(stream, WriteThunk, this);
  const pa_buffer_attr buffer = ServerBuffer(format);
  // A stream can be stopped with a fade: what the server holds of it is kept here too.
  if (sound.incoming) {
    // Keeps a quarter more than the server's target length: at 192000 bytes a second, 240000 bytes
    // for each second of that buffer. BeginFade and OnFadeTiming rewrite from this copy.
    sound.history =
        WrittenHistory(pa_usec_to_bytes(kServerBufferUsec + kServerBufferUsec / 4, &format));
  }
  if (pa_stream_connect_playback(stream, sink.empty() ? nullptr : sink.c_str(), &buffer,
                                 PA_STREAM_NOFLAGS, nullptr, nullptr) < 0) {
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_unref(stream);
    return false;
  }
  sound.stream = stream;
  return true;
}

// Reports from a stream that is no longer the current sound's are ignored. The first READY
// replaces the start deadline with the running one, and whether it was ever reached decides
// between kNotPlayed and kInterrupted.
void PulsePlayer::Engine::OnStreamState(pa_stream* stream) {
  if (!current || stream != current->stream) return;
  const pa_stream_state_t state = pa_stream_get_state(stream);
  if (state == PA_STREAM_READY && !current->started) {
    current->started = true;
    ExtendDeadline(*current);
  } else if (!PA_STREAM_IS_GOOD(state)) {
    End(current->started ? PlayEnding::kInterrupted : PlayEnding::kNotPlayed);
  }
}

// Runs both on the server's request and, through FeedWhatFits, from the player's Write and
// EndStream. A fading sound gets nothing more, since new samples would follow the faded ones.
void PulsePlayer::Engine::Feed(pa_stream* stream, size_t requested) {
  if (!current || stream != current->stream || current->fading) return;
  Sound& sound = *current;
  SampleSource& source = *sound.source;
  const size_t frameBytes = FrameBytes(sound.format);
  while (requested > 0 && source.ReadyBytes() > 0) {
    void* buffer = nullptr;
    size_t size = std::min(requested, source.ReadyBytes());
    if (pa_stream_begin_write(stream, &buffer, &size) < 0 || !buffer) {
      // End destroys the Sound, so `sound` and `source` dangle from here on and the function must
      // return at once.
      End(PlayEnding::kInterrupted);
      return;
    }
    const size_t written = source.Read({static_cast<uint8_t*>(buffer), size});
    // Less than a whole frame may fit: 3 bytes of 16-bit stereo give nothing. The begun write is
    // then cancelled, and leaving the loop keeps it from spinning on the same request.
    if (written == 0) {
      pa_stream_cancel_write(stream);
      break;
    }
    // The copy is taken before the write, because the buffer belongs to the library again
    // afterwards.
    sound.history.Append({static_cast<const uint8_t*>(buffer), written});
    if (pa_stream_write(stream, buffer, written, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
      End(PlayEnding::kInterrupted);
      return;
    }
    sound.framesWritten += written / frameBytes;
    // Clamped so that the unsigned count cannot wrap below zero.
    requested -= std::min(requested, written);
  }
  // The server asked, or the writer handed over more: either way the sound is going on.
  ExtendDeadline(sound);
  if (sound.incoming) pa_threaded_mainloop_signal(loop, 0);  // room for the writer
  if (source.Done() && !sound.draining) {
    // The drain also starts a sound shorter than the server's start-up buffer.
    sound.draining = true;
    sound.drain = pa_stream_drain(stream, DrainThunk, this);
    if (!sound.drain) return End(PlayEnding::kInterrupted);
    CheckHeard(sound);
  }
}

// An error from the library, reported as the largest size_t, counts as no room. Feed is still
// called with 0, because it also notices a closed, emptied source and asks for the drain.
void PulsePlayer::Engine::FeedWhatFits(Sound& sound) {
  const size_t writable = pa_stream_writable_size(sound.stream);
  Feed(sound.stream, writable == static_cast<size_t>(-1) ? 0 : writable);
}

// Runs once per sound, just before it is destroyed: the timer and operation pointers are freed but
// not cleared. End and Silence take the sound out of `current` first, so late callbacks no longer
// find it.
void PulsePlayer::Engine::Teardown(Sound& sound) {
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
  for (pa_time_event* timer : {sound.deadline, sound.heard, sound.fadeLimit}) {
    if (timer) api->time_free(timer);
  }
  for (pa_operation* operation : {sound.drain, sound.timing}) {
    if (!operation) continue;
    pa_operation_cancel(operation);
    pa_operation_unref(operation);
  }
  sound.source->Release();
  // A writer waiting for room learns that the sound is over.
  if (sound.incoming) pa_threaded_mainloop_signal(loop, 0);
  if (pa_stream* stream = std::exchange(sound.stream, nullptr)) {
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_CREATING) return Abandon(stream);
    // A stream that has failed or terminated has nothing left to disconnect; only its reference is
    // dropped.
    if (state == PA_STREAM_READY) pa_stream_disconnect(stream);
    pa_stream_unref(stream);
  }
}

// Takes over the caller's reference. AbandonedStateThunk releases it once the state changes, or
// DropContext does if the connection goes first.
void PulsePlayer::Engine::Abandon(pa_stream* stream) {
  // It cannot be closed before the server answers; it is closed when it does, before any sample
  // has been written to it.
  pa_stream_set_state_callback(stream, AbandonedStateThunk, this);
  abandoned.push_back(stream);
}

void PulsePlayer::Engine::StreamStateThunk(pa_stream* stream, void* self) {
  static_cast<Engine*>(self)->OnStreamState(stream);
}

void PulsePlayer::Engine::WriteThunk(pa_stream* stream, size_t bytes, void* self) {
  static_cast<Engine*>(self)->Feed(stream, bytes);
}

void PulsePlayer::Engine::AbandonedStateThunk(pa_stream* stream, void* self) {
  auto* engine = static_cast<Engine*>(self);
  const pa_stream_state_t state = pa_stream_get_state(stream);
  if (state == PA_STREAM_CREATING) return;
  // Removed from the list before the reference is dropped, so DropContext cannot release it a
  // second time.
  std::erase(engine->abandoned, stream);
  pa_stream_set_state_callback(stream, nullptr, nullptr);
  if (state == PA_STREAM_READY) pa_stream_disconnect(stream);
  pa_stream_unref(stream);
}

}  // namespace sorvel
