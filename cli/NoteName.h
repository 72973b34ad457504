// SPDX-License-Identifier: MIT
#pragma once
// Musical note names as frequencies in equal temperament: "A4", "C#5", "Bb3", "A4+15c", "Eb2-30c".

#include <optional>
#include <string_view>

namespace sorvel {

// True when `text` starts like a note name (a letter A to G) rather than a number of Hz.
bool LooksLikeNoteName(std::string_view text);

// The frequency in Hz of a note name: a letter A-G, an optional '#' or 'b', an octave from -1 to 9
// and optional cents, a sign, a decimal number up to 100 and 'c' ("+15c", "-30.5c"). With n its
// MIDI number (C-1 = 0, A4 = 69), f = a4 x 2^((n - 69) / 12 + cents / 1200), evaluated in long
// double and rounded once to double. nullopt for anything else or a frequency no double holds.
std::optional<double> NoteFrequency(std::string_view text, long double a4);

}  // namespace sorvel
