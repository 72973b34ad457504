// SPDX-License-Identifier: MIT
// The player's calls, each taking the loop's lock, and the making and ending of its inside.

#include "audio/pulse/PulsePlayer.h"

#include <utility>

#include "audio/pulse/SampleFeed.h"
#include "audio/pulse/detail/PulseEngine.h"

namespace sorvel {
namespace {

// What a stream holds between the hand that writes it and the server: enough to bridge a writer
// held up for a moment, small against the server's own buffer.
constexpr size_t kStreamFeedBytes = 1 << 18;

}  // namespace

PulsePlayer::PulsePlayer(EndHandler onEnd) : engine_(std::make_unique<Engine>(std::move(onEnd))) {}

PulsePlayer::~PulsePlayer() = default;

uint64_t PulsePlayer::Play(std::shared_ptr<const WaveImage> image) {
  Engine::Lock lock(engine_->loop);
  engine_->Silence();
  if (!image) return 0;
  return engine_->Start(
      std::make_unique<Engine::Sound>(std::make_unique<SampleFeed>(std::move(image)), nullptr));
}

uint64_t PulsePlayer::PlayStream(const StreamFormat& format) {
  Engine::Lock lock(engine_->loop);
  engine_->Silence();
  auto feed = std::make_unique<StreamFeed>(format, kStreamFeedBytes);
  StreamFeed* incoming = feed.get();
  return engine_->Start(std::make_unique<Engine::Sound>(std::move(feed), incoming));
}

bool PulsePlayer::Write(uint64_t ticket, std::span<const uint8_t> bytes) {
  Engine& e = *engine_;
  Engine::Lock lock(e.loop);
  for (;;) {
    if (!e.current || e.current->ticket != ticket || !e.current->incoming) return false;
    Engine::Sound& sound = *e.current;
    bytes = bytes.subspan(sound.incoming->Push(bytes));
    if (sound.started) e.FeedWhatFits(sound);
    if (bytes.empty()) return e.current && e.current->ticket == ticket;
    // Woken when the server has taken some, or the sound has ended.
    pa_threaded_mainloop_wait(e.loop);
  }
}

void PulsePlayer::EndStream(uint64_t ticket) {
  Engine& e = *engine_;
  Engine::Lock lock(e.loop);
  if (!e.current || e.current->ticket != ticket || !e.current->incoming) return;
  e.current->incoming->Close();
  // Before the server is ready, its first request finds the stream closed.
  if (e.current->started) e.FeedWhatFits(*e.current);
}

void PulsePlayer::Stop() {
  Engine::Lock lock(engine_->loop);
  engine_->Silence();
}

void PulsePlayer::FadeOut() {
  Engine& e = *engine_;
  Engine::Lock lock(e.loop);
  if (!e.current) return;
  const uint64_t ticket = e.current->ticket;
  e.BeginFade(*e.current);
  // Woken when the fade has ended the sound.
  while (e.current && e.current->ticket == ticket) pa_threaded_mainloop_wait(e.loop);
}

void PulsePlayer::SetSink(const std::string& sink) {
  Engine::Lock lock(engine_->loop);
  engine_->sink = sink;
}

bool PulsePlayer::IsPlaying() const {
  Engine::Lock lock(engine_->loop);
  return engine_->current != nullptr;
}

// The inside.

PulsePlayer::Engine::Sound::Sound(std::unique_ptr<SampleSource> from, StreamFeed* incoming)
    : source(std::move(from)), incoming(incoming), format(source->Layout()) {}

PulsePlayer::Engine::Lock::Lock(pa_threaded_mainloop* loop) : loop_(loop) {
  if (loop_) pa_threaded_mainloop_lock(loop_);
}

PulsePlayer::Engine::Lock::~Lock() {
  if (loop_) pa_threaded_mainloop_unlock(loop_);
}

PulsePlayer::Engine::Engine(EndHandler handler) : onEnd(std::move(handler)) {
  loop = pa_threaded_mainloop_new();
  if (!loop) return;
  pa_threaded_mainloop_set_name(loop, "sorvel-sound");
  if (pa_threaded_mainloop_start(loop) < 0) {
    pa_threaded_mainloop_free(std::exchange(loop, nullptr));
    return;
  }
  Lock lock(loop);
  EnsureContext();
}

PulsePlayer::Engine::~Engine() {
  if (!loop) return;
  {
    Lock lock(loop);
    Silence();
    DropContext();
  }
  pa_threaded_mainloop_stop(loop);
  pa_threaded_mainloop_free(loop);
}

uint64_t PulsePlayer::Engine::Start(std::unique_ptr<Sound> sound) {
  if (!loop) return 0;
  EnsureContext();
  if (!context) return 0;
  sound->ticket = ++lastTicket;
  if (Ready() && !OpenStream(*sound)) {
    Teardown(*sound);
    return 0;
  }
  sound->deadline = StartTimer(kStartDeadlineUsec, DeadlineThunk);
  current = std::move(sound);
  return current->ticket;
}

}  // namespace sorvel
