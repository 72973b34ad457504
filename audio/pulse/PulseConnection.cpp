// SPDX-License-Identifier: MIT
// The player's connection to the server: made at once, and made afresh when it has failed.

#include <pulse/proplist.h>

#include <utility>

#include "audio/pulse/detail/PulseEngine.h"
#include "audio/pulse/detail/StreamIdentity.h"

namespace sorvel {

void PulsePlayer::Engine::EnsureContext() {
  if (context && PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) return;
  // A connection that failed (no server, or one that went away) is never revived: a fresh one
  // finds a server started or restarted since.
  DropContext();
  pa_proplist* properties = NewClientProperties();
  context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop), kApplicationName,
                                         properties);
  pa_proplist_free(properties);
  if (!context) return;
  pa_context_set_state_callback(context, ContextStateThunk, this);
  // Connecting to a local socket fails or goes on without waiting; no server is ever started on
  // the program's behalf.
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
      !PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
    DropContext();
  }
}

void PulsePlayer::Engine::DropContext() {
  for (pa_stream* stream : std::exchange(abandoned, {})) {
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_unref(stream);
  }
  if (!context) return;
  serverKnown = false;
  pa_context_set_state_callback(context, nullptr, nullptr);
  pa_context_disconnect(context);
  pa_context_unref(std::exchange(context, nullptr));
}

void PulsePlayer::Engine::OnContextState() {
  const pa_context_state_t state = pa_context_get_state(context);
  if (state == PA_CONTEXT_READY) {
    // Streams open once the server has said what it is, a moment later.
    if (pa_operation* asking = pa_context_get_server_info(context, ServerInfoThunk, this)) {
      pa_operation_unref(asking);
    } else {
      OnServerInfo(nullptr);
    }
  } else if (!PA_CONTEXT_IS_GOOD(state) && current) {
    End(current->started ? PlayEnding::kInterrupted : PlayEnding::kNotPlayed);
  }
}

void PulsePlayer::Engine::OnServerInfo(const pa_server_info* info) {
  serverKnown = true;
  streamRole = !RemembersVolumeByRole(info ? info->server_name : nullptr);
  if (current && !current->stream && !OpenStream(*current)) End(PlayEnding::kNotPlayed);
}

bool PulsePlayer::Engine::Ready() const {
  return context && pa_context_get_state(context) == PA_CONTEXT_READY && serverKnown;
}

void PulsePlayer::Engine::ServerInfoThunk(pa_context* from, const pa_server_info* info,
                                          void* self) {
  auto* engine = static_cast<Engine*>(self);
  // An answer on a connection since dropped is not this one's.
  if (from == engine->context) engine->OnServerInfo(info);
}

void PulsePlayer::Engine::ContextStateThunk(pa_context*, void* self) {
  static_cast<Engine*>(self)->OnContextState();
}

}  // namespace sorvel
