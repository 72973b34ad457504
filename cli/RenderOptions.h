// SPDX-License-Identifier: MIT
#pragma once
// The renderer's command line, checked strictly: unlike the window, it never guesses.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "io/StreamFormat.h"
#include "panel/HeadlessPanel.h"

namespace sorvel {

struct ChannelOptions {
  std::string freq = "440";
  std::string level = "-10";
  std::string wave = "sine";
  std::string harmonics = "100,0,0,0,0,0,0,0,0,0";
  std::string endFreq;
};

// The options as typed. The window's defaults stand until a preset replaces the format's.
struct RenderOptions {
  std::string channels = "1";
  std::string layout;  // a layout's name, empty when not given
  std::string bits = "8";
  std::string rate = "22050";
  std::string seconds = "3";
  ChannelOptions channel[kMaxChannels];  // 0 and 1 are the left and right of the window
  std::string output;                    // "-" for standard output, empty when not given
  bool play = false;
  bool loop = false;   // with play: round and round until stopped
  std::string device;  // the sink to play on; empty for the server's default
  bool listDevices = false;

  bool floatSamples = false;
  std::string frames;
  std::string a4 = "440";
  std::string fade = "0";
  std::string dither = "none";
  std::string seed = "0";
  std::string preset;
  bool quiet = false;
  std::string preSilence = "0";  // seconds
  std::string postSilence = "0";
  std::string inverse;  // the synchronized sweep's inverse filter, a float WAV file; empty: none
  std::string period;   // frames
  std::string tonesPerOctave = "3";
  std::string phases = "newman";
  bool levels = false;         // print the measured levels on standard error
  std::string fullScaleVolts;  // Vrms of a full-scale sine at the output; empty when not given
  std::string info;            // the JSON record of the render; empty when not given

  std::set<std::string> given;  // the long names of the options on the command line ("--rate")
  bool Given(const std::string& name) const { return given.contains(name); }
};

// True when the command line asks for nothing the window cannot make: its rates, sample widths,
// play times, four waves and frequencies in Hz, and none of the test-signal options. Such a command
// renders through the window's own build, as one Play would.
bool StaysInWindowGrammar(const RenderOptions& options);

// The option suffix of channel c (0..kMaxChannels - 1): "l", "r", then "3" to "8". Channels 1 and
// 2 also answer to "1" and "2", the same options under a second name.
std::string ChannelSuffix(int c);

// Channel c (0..kMaxChannels - 1) as tables and records name it: "left", "right", then
// "channel 3" to "channel 8".
std::string ChannelName(int c);

// The long names of channel c's own options ("--freq-3", ...).
std::vector<std::string> ChannelOptionNames(int c);

// Whether any of channel c's own options is on the command line.
bool ChannelGiven(const RenderOptions& options, int c);

// Checks every option and sets the panel's controls to the values it names. Returns the one-line
// complaint about the first option that is not accepted, or nullopt.
std::optional<std::string> ApplyOptions(const RenderOptions& options, HeadlessPanel& panel);

// Ten comma-separated slider positions 0..100, or nullopt.
std::optional<SliderPositions> ParseHarmonics(const std::string& text);

// The one-line complaint about an option's value: "--rate: accepts <accepts>, not "<value>"".
std::string Complaint(const std::string& option, const std::string& accepts,
                      const std::string& value);

// The text with its line breaks shown as \n and \r: a refusal that quotes a value stays one line.
std::string OneLine(std::string text);

}  // namespace sorvel
