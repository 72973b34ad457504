// SPDX-License-Identifier: MIT
#pragma once
// The player's inside: the server's threaded loop, the connection, and the one sound in progress.
// Its work is split by job: the player's calls (PulsePlayer.cpp), the connection
// (PulseConnection.cpp), one sound's stream and its samples (PulseStream.cpp), and deciding when a
// sound has ended (PulseEnding.cpp). Every function here runs with the loop locked: on the loop's
// thread as a callback, or inside one of the player's calls, which take the lock.

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop-api.h>
#include <pulse/operation.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "audio/pulse/FadeOut.h"
#include "audio/pulse/PulsePlayer.h"
#include "audio/pulse/SampleSource.h"
#include "audio/pulse/StreamFeed.h"

namespace sorvel {

// From Play to the server having created the stream. A sound the server takes up later than this
// (a frozen or overloaded server) is given up, so that it cannot start unexpectedly seconds after
// the press that asked for it.
inline constexpr pa_usec_t kStartDeadlineUsec = 1'000'000;
// Beyond what the server holds of the sound, the time allowed for it to ask for more (or to play
// the rest) before a sound whose server stopped answering midway is taken as lost.
inline constexpr pa_usec_t kEndSlackUsec = 5'000'000;
// A sound this close to its end is taken as heard: a shorter wait is not worth a timer.
inline constexpr pa_usec_t kHeardSlackUsec = 1'000;
// How much of the sound the server is asked to hold. Large enough that a tone of up to this length
// is handed over whole at once and starts without waiting for a second request, and that a player
// thread starved of CPU for a while leaves no gap; it costs no latency, since the server starts
// playing as soon as the buffer is full or drained. (Left to the server, PulseAudio 16 asks for a
// quarter of a second and then, on a null sink, for nothing more for most of a second.)
inline constexpr pa_usec_t kServerBufferUsec = 2'000'000;
// A stopped stream fades to silence over this long, starting this far ahead of what is being
// heard (the time for the rewritten samples to reach the server; more when the server's answers
// are late), and is closed once the fade has been heard, or after the limit whatever the server
// does.
inline constexpr pa_usec_t kFadeUsec = 20'000;
inline constexpr pa_usec_t kFadeLeadUsec = 25'000;
inline constexpr pa_usec_t kFadeLimitUsec = 400'000;
inline constexpr pa_usec_t kFadePollUsec = 5'000;

// Everything here is PulsePlayer's own: its calls (PulsePlayer.cpp) reach into it directly.
class PulsePlayer::Engine {
 public:
  // Starts the loop's thread and the connection.
  explicit Engine(EndHandler handler);
  // Stops any sound, drops the connection and ends the loop's thread.
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // One sound, from Play to its end.
  struct Sound {
    Sound(std::unique_ptr<SampleSource> from, StreamFeed* incoming);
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
    // What was handed to the server and not yet heard, for streams, so a stop can fade it out.
    WrittenHistory history;
    bool fading = false;       // being faded out: nothing more is written
    uint64_t fadeHeardAt = 0;  // the fade has been heard once the playing position passes this
    pa_time_event* fadeLimit = nullptr;
  };

  // The loop's own lock: callbacks run holding it on the loop's thread; the player's calls take it.
  class Lock {
   public:
    explicit Lock(pa_threaded_mainloop* loop);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* loop_;
  };

  // Makes `sound` the one in progress and opens its stream once the server is there; its ticket,
  // or 0 when nothing will be heard.
  uint64_t Start(std::unique_ptr<Sound> sound);

  // The connection (PulseConnection.cpp).
  void EnsureContext();
  void DropContext();
  void OnContextState();
  void OnServerInfo(const pa_server_info* info);
  static void ContextStateThunk(pa_context* context, void* self);
  static void ServerInfoThunk(pa_context* context, const pa_server_info* info, void* self);
  // The connection is ready and the server's way of remembering volumes known: streams can open.
  bool Ready() const;

  // The sound's stream (PulseStream.cpp).
  bool OpenStream(Sound& sound);
  void OnStreamState(pa_stream* stream);
  void Feed(pa_stream* stream, size_t requested);
  void FeedWhatFits(Sound& sound);
  void Teardown(Sound& sound);
  void Abandon(pa_stream* stream);
  static void StreamStateThunk(pa_stream* stream, void* self);
  static void WriteThunk(pa_stream* stream, size_t bytes, void* self);
  static void AbandonedStateThunk(pa_stream* stream, void* self);

  // The sound's end (PulseEnding.cpp).
  void ExtendDeadline(Sound& sound);
  void CheckHeard(Sound& sound);
  void OnDrained(pa_stream* stream, bool success);
  void OnTimingUpdated(pa_stream* stream, bool success);
  void End(PlayEnding ending);
  void Silence();
  pa_time_event* StartTimer(uint64_t afterUsec, pa_time_event_cb_t callback);
  static void DrainThunk(pa_stream* stream, int success, void* self);
  static void TimingThunk(pa_stream* stream, int success, void* self);
  static void DeadlineThunk(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
  static void HeardThunk(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);

  // Fading a sound out (PulseFade.cpp).
  void BeginFade(Sound& sound);
  void OnFadeTiming(pa_stream* stream, bool success);
  void EndFade();
  static void FadeTimingThunk(pa_stream* stream, int success, void* self);
  static void FadePollThunk(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
  static void FadeLimitThunk(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);

  EndHandler onEnd;
  pa_threaded_mainloop* loop = nullptr;  // nullptr when it could not be started
  pa_context* context = nullptr;         // nullptr until connected, and after a failed connect
  std::unique_ptr<Sound> current;
  // Streams let go of while the server had not yet created them: they are closed as soon as it
  // does, so that a sound asked for while the server was frozen never starts later.
  std::vector<pa_stream*> abandoned;
  uint64_t lastTicket = 0;
  std::string sink;          // where streams are played; empty for the server's default
  bool serverKnown = false;  // the server's name has come, for this connection
  bool streamRole = true;    // streams carry their media role (see NewStreamProperties)
};

}  // namespace sorvel
