// SPDX-License-Identifier: MIT
// Asking the server for its sinks: a connection of its own, on a loop of its own, run until the
// list is whole, so that the player's connection is not kept waiting.

#include "audio/pulse/Devices.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>
#include <pulse/rtclock.h>

#include <utility>

#include "audio/pulse/detail/StreamIdentity.h"

namespace sorvel {
namespace {

// A server that has not answered in this long is taken as absent.
constexpr pa_usec_t kAnswerUsec = 5'000'000;

struct Query {
  pa_mainloop* loop = nullptr;
  std::vector<SinkName> sinks;
  bool whole = false;
};

void OnSink(pa_context*, const pa_sink_info* info, int eol, void* data) {
  auto* query = static_cast<Query*>(data);
  if (eol != 0) {
    query->whole = eol > 0;
    pa_mainloop_quit(query->loop, 0);
    return;
  }
  query->sinks.push_back(
      {info->name ? info->name : "", info->description ? info->description : ""});
}

void OnState(pa_context* context, void* data) {
  auto* query = static_cast<Query*>(data);
  const pa_context_state_t state = pa_context_get_state(context);
  if (state == PA_CONTEXT_READY) {
    if (pa_operation* operation = pa_context_get_sink_info_list(context, OnSink, query)) {
      pa_operation_unref(operation);
    } else {
      pa_mainloop_quit(query->loop, 0);
    }
  } else if (!PA_CONTEXT_IS_GOOD(state)) {
    pa_mainloop_quit(query->loop, 0);
  }
}

void OnTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
  pa_mainloop_quit(static_cast<Query*>(data)->loop, 0);
}

}  // namespace

std::optional<std::vector<SinkName>> ListSinks() {
  Query query;
  query.loop = pa_mainloop_new();
  if (!query.loop) return std::nullopt;
  pa_mainloop_api* api = pa_mainloop_get_api(query.loop);
  pa_proplist* properties = NewClientProperties();
  pa_context* context = pa_context_new_with_proplist(api, kApplicationName, properties);
  pa_proplist_free(properties);
  if (context) {
    pa_context_set_state_callback(context, OnState, &query);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
      pa_time_event* timeout =
          pa_context_rttime_new(context, pa_rtclock_now() + kAnswerUsec, OnTimeout, &query);
      pa_mainloop_run(query.loop, nullptr);
      if (timeout) api->time_free(timeout);
    }
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
  pa_mainloop_free(query.loop);
  if (!query.whole) return std::nullopt;
  return std::move(query.sinks);
}

}  // namespace sorvel
