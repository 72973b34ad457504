// SPDX-License-Identifier: MIT
#pragma once
// How the program and its sound appear to the sound server and its mixers.
//
// The mixer remembers a volume per stream identity. Every play of the window and of
// `sorvel-render --play` carries the same identity, so a volume set once applies to the next play
// of either.

#include <pulse/proplist.h>

namespace sorvel {

inline constexpr char kApplicationName[] = "Sorvel";
// The reverse-DNS id the desktop entry and the software-centre listing use.
inline constexpr char kApplicationId[] = "io.github.sorvel.Sorvel";
inline constexpr char kApplicationIcon[] = "sorvel";
// The stream's name in the mixer: the same for every tone, so that it is one entry there.
inline constexpr char kMediaName[] = "基準音";
// A reference tone is a signal for setting up and checking equipment, as in a studio. "production"
// also keeps it out of the policies that duck or pause "music" and "video" for calls and alerts,
// which would change the level being measured.
inline constexpr char kMediaRole[] = "production";
// The entry under which PulseAudio remembers the stream's volume.
inline constexpr char kRestoreKey[] = "sink-input-by-application-id:io.github.sorvel.Sorvel";

// The client's properties: name, id, icon and version. The caller frees the list.
pa_proplist* NewClientProperties();
// The stream's properties: name, role, icon and the key under which the volume is restored. The
// caller frees the list.
//
// `withRole` false leaves the role out, for a server whose volume memory keys on the role before
// anything else (WirePlumber's restore-stream, behind PipeWire's pulse service, takes media.role,
// then application.id, ...; it reads no key of the program's own): with a role there, every
// program of that role would share one remembered volume, and another program's volume would
// change the level of the next reference tone. Without it, the volume is remembered under the
// program's application.id.
pa_proplist* NewStreamProperties(bool withRole = true);

// Whether the server named `serverName` (pa_server_info's server_name) remembers volumes by role
// first, so that streams must go without one.
bool RemembersVolumeByRole(const char* serverName);

}  // namespace sorvel
