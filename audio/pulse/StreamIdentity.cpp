// SPDX-License-Identifier: MIT
#include "audio/pulse/detail/StreamIdentity.h"

#include <cstring>

namespace sorvel {

pa_proplist* NewClientProperties() {
  pa_proplist* properties = pa_proplist_new();
  pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, kApplicationName);
  pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, kApplicationId);
  pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, kApplicationIcon);
  pa_proplist_sets(properties, PA_PROP_APPLICATION_VERSION, SORVEL_VERSION);
  return properties;
}

pa_proplist* NewStreamProperties(bool withRole) {
  pa_proplist* properties = pa_proplist_new();
  pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, kMediaName);
  if (withRole) pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, kMediaRole);
  pa_proplist_sets(properties, PA_PROP_MEDIA_ICON_NAME, kApplicationIcon);
  // PulseAudio's volume memory would otherwise key on the role and share one volume among every
  // application of that role; this key, spelled as it would key the program without a role, is the
  // program's own. (WirePlumber ignores it and keys on the role: see NewStreamProperties' note.)
  pa_proplist_sets(properties, "module-stream-restore.id", kRestoreKey);
  return properties;
}

bool RemembersVolumeByRole(const char* serverName) {
  // PipeWire's pulse service names itself "PulseAudio (on PipeWire 0.3.65)".
  return serverName && std::strstr(serverName, "PipeWire") != nullptr;
}

}  // namespace sorvel
