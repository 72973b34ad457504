// SPDX-License-Identifier: MIT
#include "audio/pulse/PulsePlayer.h"

#include <pulse/proplist.h>
#include <pulse/rtclock.h>
#include <pulse/sample.h>

#include <algorithm>
#include <utility>

#include "audio/pulse/SampleFeed.h"
#include "audio/pulse/StreamFeed.h"
#include "audio/pulse/StreamIdentity.h"

namespace sorvel {
namespace {

// From Play to the server having created the stream. A sound the server takes up later than this
// (a frozen or overloaded server) is given up, so that it cannot start unexpectedly seconds after
// the press that asked for it.
constexpr pa_usec_t kStartDeadlineUsec = 1'000'000;
// Beyond what the server holds of the sound, the time allowed for it to ask for more (or to play
// the rest) before a sound whose server stopped answering midway is taken as lost.
constexpr pa_usec_t kEndSlackUsec = 5'000'000;
// A sound this close to its end is taken as heard: a shorter wait is not worth a timer.
constexpr pa_usec_t kHeardSlackUsec = 1'000;
// How much of the sound the server is asked to hold. Large enough that a tone of up to this length
// is handed over whole at once and starts without waiting for a second request, and that a player
// thread starved of CPU for a while leaves no gap; it costs no latency, since the server starts
// playing as soon as the buffer is full or drained. (Left to the server, PulseAudio 16 asks for a
// quarter of a second and then, on a null sink, for nothing more for most of a second.)
constexpr pa_usec_t kServerBufferUsec = 2'000'000;

// What a stream holds between the hand that writes it and the server: enough to bridge a writer
// held up for a moment, small against the server's own buffer.
constexpr size_t kStreamFeedBytes = 1 << 18;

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

pa_buffer_attr ServerBuffer(const pa_sample_spec& format) {
  constexpr auto kServerDefault = static_cast<uint32_t>(-1);
  return {kServerDefault, static_cast<uint32_t>(pa_usec_to_bytes(kServerBufferUsec, &format)),
          kServerDefault, kServerDefault, kServerDefault};
}

}  // namespace

struct PulsePlayer::Sound {
  Sound(std::unique_ptr<SampleSource> from, StreamFeed* incoming)
      : source(std::move(from)), incoming(incoming), format(source->Layout()) {}

  // The length of what has been written, in microseconds.
  uint64_t WrittenUsec() const { return framesWritten * 1'000'000 / uint64_t(format.rate); }

  uint64_t ticket = 0;
  std::unique_ptr<SampleSource> source;
  StreamFeed* incoming;  // the source, for a stream whose bytes come through Write; or nullptr
  StreamFormat format;   // as handed to the server
  uint64_t framesWritten = 0;
  pa_stream* stream = nullptr;  // nullptr while waiting for the connection
  bool started = false;         // the server has created the stream
  bool draining = false;        // every frame has been written
  bool drained = false;         // the server has taken every frame out of the stream
  pa_operation* drain = nullptr;
  pa_operation* timing = nullptr;  // a timing update asked for, to learn what has been heard
  pa_time_event* deadline = nullptr;
  pa_time_event* heard = nullptr;  // fires when the last frame should have been heard
};

// The loop's own lock: callbacks run holding it on the loop's thread; the public calls take it.
class PulsePlayer::Lock {
 public:
  explicit Lock(pa_threaded_mainloop* loop) : loop_(loop) {
    if (loop_) pa_threaded_mainloop_lock(loop_);
  }
  ~Lock() {
    if (loop_) pa_threaded_mainloop_unlock(loop_);
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

PulsePlayer::PulsePlayer(EndHandler onEnd) : onEnd_(std::move(onEnd)) {
  loop_ = pa_threaded_mainloop_new();
  if (!loop_) return;
  pa_threaded_mainloop_set_name(loop_, "sorvel-sound");
  if (pa_threaded_mainloop_start(loop_) < 0) {
    pa_threaded_mainloop_free(std::exchange(loop_, nullptr));
    return;
  }
  Lock lock(loop_);
  EnsureContext();
}

PulsePlayer::~PulsePlayer() {
  if (!loop_) return;
  {
    Lock lock(loop_);
    Silence();
    DropContext();
  }
  pa_threaded_mainloop_stop(loop_);
  pa_threaded_mainloop_free(loop_);
}

uint64_t PulsePlayer::Play(std::shared_ptr<const WaveImage> image) {
  Lock lock(loop_);
  Silence();
  if (!image) return 0;
  return Start(std::make_unique<Sound>(std::make_unique<SampleFeed>(std::move(image)), nullptr));
}

uint64_t PulsePlayer::PlayStream(const StreamFormat& format) {
  Lock lock(loop_);
  Silence();
  auto feed = std::make_unique<StreamFeed>(format, kStreamFeedBytes);
  StreamFeed* incoming = feed.get();
  return Start(std::make_unique<Sound>(std::move(feed), incoming));
}

bool PulsePlayer::Write(uint64_t ticket, std::span<const uint8_t> bytes) {
  Lock lock(loop_);
  for (;;) {
    if (!current_ || current_->ticket != ticket || !current_->incoming) return false;
    Sound& sound = *current_;
    bytes = bytes.subspan(sound.incoming->Push(bytes));
    if (sound.started) FeedWhatFits(sound);
    if (bytes.empty()) return current_ && current_->ticket == ticket;
    // Woken when the server has taken some, or the sound has ended.
    pa_threaded_mainloop_wait(loop_);
  }
}

void PulsePlayer::EndStream(uint64_t ticket) {
  Lock lock(loop_);
  if (!current_ || current_->ticket != ticket || !current_->incoming) return;
  current_->incoming->Close();
  // Before the server is ready, its first request finds the stream closed.
  if (current_->started) FeedWhatFits(*current_);
}

uint64_t PulsePlayer::Start(std::unique_ptr<Sound> sound) {
  if (!loop_) return 0;
  EnsureContext();
  if (!context_) return 0;
  sound->ticket = ++lastTicket_;
  if (pa_context_get_state(context_) == PA_CONTEXT_READY && !OpenStream(*sound)) {
    Teardown(*sound);
    return 0;
  }
  sound->deadline = StartTimer(kStartDeadlineUsec, DeadlineThunk);
  current_ = std::move(sound);
  return current_->ticket;
}

void PulsePlayer::Stop() {
  Lock lock(loop_);
  Silence();
}

bool PulsePlayer::IsPlaying() const {
  Lock lock(loop_);
  return current_ != nullptr;
}

// Connection.

void PulsePlayer::EnsureContext() {
  if (context_ && PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) return;
  // A connection that failed (no server, or one that went away) is never revived: a fresh one
  // finds a server started or restarted since.
  DropContext();
  pa_proplist* properties = NewClientProperties();
  context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), kApplicationName,
                                          properties);
  pa_proplist_free(properties);
  if (!context_) return;
  pa_context_set_state_callback(context_, ContextStateThunk, this);
  // Connecting to a local socket fails or goes on without waiting; no server is ever started on
  // the program's behalf.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
      !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
    DropContext();
  }
}

void PulsePlayer::DropContext() {
  for (pa_stream* stream : std::exchange(abandoned_, {})) {
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_unref(stream);
  }
  if (!context_) return;
  pa_context_set_state_callback(context_, nullptr, nullptr);
  pa_context_disconnect(context_);
  pa_context_unref(std::exchange(context_, nullptr));
}

void PulsePlayer::OnContextState() {
  const pa_context_state_t state = pa_context_get_state(context_);
  if (state == PA_CONTEXT_READY && current_ && !current_->stream) {
    if (!OpenStream(*current_)) End(PlayEnding::kNotPlayed);
  } else if (!PA_CONTEXT_IS_GOOD(state) && current_) {
    End(current_->started ? PlayEnding::kInterrupted : PlayEnding::kNotPlayed);
  }
}

// One sound.

bool PulsePlayer::OpenStream(Sound& sound) {
  const pa_sample_spec format{ServerFormat(sound.format.encoding),
                              static_cast<uint32_t>(sound.format.rate),
                              static_cast<uint8_t>(sound.format.channels)};
  pa_proplist* properties = NewStreamProperties();
  pa_stream* stream =
      pa_stream_new_with_proplist(context_, kMediaName, &format, nullptr, properties);
  pa_proplist_free(properties);
  if (!stream) return false;
  pa_stream_set_state_callback(stream, StreamStateThunk, this);
  pa_stream_set_write_callback(stream, WriteThunk, this);
  const pa_buffer_attr buffer = ServerBuffer(format);
  if (pa_stream_connect_playback(stream, nullptr, &buffer, PA_STREAM_NOFLAGS, nullptr, nullptr) <
      0) {
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_unref(stream);
    return false;
  }
  sound.stream = stream;
  return true;
}

void PulsePlayer::OnStreamState(pa_stream* stream) {
  if (!current_ || stream != current_->stream) return;
  const pa_stream_state_t state = pa_stream_get_state(stream);
  if (state == PA_STREAM_READY && !current_->started) {
    current_->started = true;
    ExtendDeadline(*current_);
  } else if (!PA_STREAM_IS_GOOD(state)) {
    End(current_->started ? PlayEnding::kInterrupted : PlayEnding::kNotPlayed);
  }
}

void PulsePlayer::Feed(pa_stream* stream, size_t requested) {
  if (!current_ || stream != current_->stream) return;
  Sound& sound = *current_;
  SampleSource& source = *sound.source;
  const size_t frameBytes = FrameBytes(sound.format);
  while (requested > 0 && source.ReadyBytes() > 0) {
    void* buffer = nullptr;
    size_t size = std::min(requested, source.ReadyBytes());
    if (pa_stream_begin_write(stream, &buffer, &size) < 0 || !buffer) {
      End(PlayEnding::kInterrupted);
      return;
    }
    const size_t written = source.Read({static_cast<uint8_t*>(buffer), size});
    if (written == 0) {
      pa_stream_cancel_write(stream);
      break;
    }
    if (pa_stream_write(stream, buffer, written, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
      End(PlayEnding::kInterrupted);
      return;
    }
    sound.framesWritten += written / frameBytes;
    requested -= std::min(requested, written);
  }
  // The server asked, or the writer handed over more: either way the sound is going on.
  ExtendDeadline(sound);
  if (sound.incoming) pa_threaded_mainloop_signal(loop_, 0);  // room for the writer
  if (source.Done() && !sound.draining) {
    // The drain also starts a sound shorter than the server's start-up buffer.
    sound.draining = true;
    sound.drain = pa_stream_drain(stream, DrainThunk, this);
    if (!sound.drain) return End(PlayEnding::kInterrupted);
    CheckHeard(sound);
  }
}

void PulsePlayer::FeedWhatFits(Sound& sound) {
  const size_t writable = pa_stream_writable_size(sound.stream);
  Feed(sound.stream, writable == static_cast<size_t>(-1) ? 0 : writable);
}

void PulsePlayer::ExtendDeadline(Sound& sound) {
  // The server holds at most its buffer's worth; asked for nothing more for longer than that and
  // the slack, it has stopped answering.
  const pa_usec_t allowed = kServerBufferUsec + kEndSlackUsec;
  if (sound.deadline) {
    pa_context_rttime_restart(context_, sound.deadline, pa_rtclock_now() + allowed);
  } else {
    sound.deadline = StartTimer(allowed, DeadlineThunk);
  }
}

// The end of a sound is when its last frame has been heard. The server's report of the drain can
// come well after that (pipewire-pulse answers one or two graph cycles late, about 40 ms), and, on
// PulseAudio, before it (the device's buffer is still to play), so the playing position decides:
// asked for when the last frame is written, again when the rest should have been heard, and once
// more when the drain is reported.
void PulsePlayer::CheckHeard(Sound& sound) {
  if (sound.timing) return;
  sound.timing = pa_stream_update_timing_info(sound.stream, TimingThunk, this);
  if (!sound.timing && sound.drained) End(PlayEnding::kHeardToEnd);
}

void PulsePlayer::OnDrained(pa_stream* stream, bool success) {
  if (!current_ || stream != current_->stream) return;
  pa_operation_unref(std::exchange(current_->drain, nullptr));
  if (!success) return End(PlayEnding::kInterrupted);
  current_->drained = true;
  CheckHeard(*current_);
}

void PulsePlayer::OnTimingUpdated(pa_stream* stream, bool success) {
  if (!current_ || stream != current_->stream) return;
  Sound& sound = *current_;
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
    pa_context_rttime_restart(context_, sound.heard, pa_rtclock_now() + rest);
  } else {
    sound.heard = StartTimer(rest, HeardThunk);
  }
}

void PulsePlayer::End(PlayEnding ending) {
  std::unique_ptr<Sound> sound = std::move(current_);
  Teardown(*sound);
  if (onEnd_) onEnd_(sound->ticket, ending);
}

void PulsePlayer::Silence() {
  if (std::unique_ptr<Sound> sound = std::move(current_)) Teardown(*sound);
}

void PulsePlayer::Teardown(Sound& sound) {
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
  for (pa_time_event* timer : {sound.deadline, sound.heard}) {
    if (timer) api->time_free(timer);
  }
  for (pa_operation* operation : {sound.drain, sound.timing}) {
    if (!operation) continue;
    pa_operation_cancel(operation);
    pa_operation_unref(operation);
  }
  sound.source->Release();
  // A writer waiting for room learns that the sound is over.
  if (sound.incoming) pa_threaded_mainloop_signal(loop_, 0);
  if (pa_stream* stream = std::exchange(sound.stream, nullptr)) {
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_CREATING) return Abandon(stream);
    if (state == PA_STREAM_READY) pa_stream_disconnect(stream);
    pa_stream_unref(stream);
  }
}

void PulsePlayer::Abandon(pa_stream* stream) {
  // It cannot be closed before the server answers; it is closed when it does, before any sample
  // has been written to it.
  pa_stream_set_state_callback(stream, AbandonedStateThunk, this);
  abandoned_.push_back(stream);
}

pa_time_event* PulsePlayer::StartTimer(uint64_t afterUsec, pa_time_event_cb_t callback) {
  return pa_context_rttime_new(context_, pa_rtclock_now() + afterUsec, callback, this);
}

// Callbacks from the loop's thread (or from inside a call that holds the lock).

void PulsePlayer::ContextStateThunk(pa_context*, void* self) {
  static_cast<PulsePlayer*>(self)->OnContextState();
}

void PulsePlayer::StreamStateThunk(pa_stream* stream, void* self) {
  static_cast<PulsePlayer*>(self)->OnStreamState(stream);
}

void PulsePlayer::WriteThunk(pa_stream* stream, size_t bytes, void* self) {
  static_cast<PulsePlayer*>(self)->Feed(stream, bytes);
}

void PulsePlayer::DrainThunk(pa_stream* stream, int success, void* self) {
  static_cast<PulsePlayer*>(self)->OnDrained(stream, success != 0);
}

void PulsePlayer::TimingThunk(pa_stream* stream, int success, void* self) {
  static_cast<PulsePlayer*>(self)->OnTimingUpdated(stream, success != 0);
}

void PulsePlayer::AbandonedStateThunk(pa_stream* stream, void* self) {
  auto* player = static_cast<PulsePlayer*>(self);
  const pa_stream_state_t state = pa_stream_get_state(stream);
  if (state == PA_STREAM_CREATING) return;
  std::erase(player->abandoned_, stream);
  pa_stream_set_state_callback(stream, nullptr, nullptr);
  if (state == PA_STREAM_READY) pa_stream_disconnect(stream);
  pa_stream_unref(stream);
}

void PulsePlayer::DeadlineThunk(pa_mainloop_api*, pa_time_event* timer, const struct timeval*,
                                void* self) {
  auto* player = static_cast<PulsePlayer*>(self);
  if (!player->current_ || timer != player->current_->deadline) return;
  Sound& sound = *player->current_;
  if (sound.started && sound.incoming && !sound.incoming->Closed() &&
      sound.source->ReadyBytes() == 0) {
    // Waiting for the writer, not for the server.
    return player->ExtendDeadline(sound);
  }
  player->End(player->current_->started ? PlayEnding::kInterrupted : PlayEnding::kNotPlayed);
}

void PulsePlayer::HeardThunk(pa_mainloop_api*, pa_time_event* timer, const struct timeval*,
                             void* self) {
  auto* player = static_cast<PulsePlayer*>(self);
  if (!player->current_ || timer != player->current_->heard) return;
  // Drained, the rest has now been heard; before that, the position is asked for again.
  if (player->current_->drained) return player->End(PlayEnding::kHeardToEnd);
  player->CheckHeard(*player->current_);
}

}  // namespace sorvel
