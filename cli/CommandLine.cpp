// SPDX-License-Identifier: MIT
#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <string>
#include <type_traits>
#include <variant>

#include "cli/PlainNumbers.h"
#include "cli/RenderOptions.h"
#include "cli/SignalOptions.h"
#include "panel/NumberText.h"

namespace sorvel {
namespace {

// Shown by --help below the option list, with its line breaks as they stand here. Channels 3 to 8
// have no entries in that list, so a change to their options has to be described in this text.
const char* const kExamples = R"(Examples:
  sorvel-render -o a440.wav
      the start-up tone: 440 Hz sine, -10 dB, 8-bit mono, 22050 Hz, 3 s
  sorvel-render --channels 2 --bits 16 --rate 44100 --seconds 30 \
                --freq-l 1000 --level-l 0 --freq-r 1000 --level-r 0 -o 1k.wav
  sorvel-render --wave-l sawtooth --freq-l 466.16 --level-l -6 -o - | sox -t wav - -n stat
  sorvel-render --harmonics-l 100,50,33,25,20,17,14,12,11,10 -o rich.wav
  sorvel-render --freq-l 1000 --seconds 1 --play
      plays a 1 kHz tone and returns once it has been heard to the end
  sorvel-render --preset ebu -o lineup.wav
      1 kHz at -18 dBFS, 48000 Hz 24-bit stereo, 10 s
  sorvel-render --preset sweep --rate 96000 --seconds 20 -o sweep.wav
  sorvel-render --rate 48000 --float --wave-l pink --level-l -20 --seed 7 --seconds 60 -o pink.wav
  sorvel-render --rate 96000 --bits 24 --freq-l C#5 --a4 442 --fade 20 --seconds 2.5 -o cs5.wav

  sorvel-render --layout 5.1 --preset channel-id --play
      plays pink noise in each of the six speakers in turn, naming each
  sorvel-render --layout 7.1 --bits 24 --rate 48000 --wave-4 pink --level-4 -20 -o sub.wav
      pink noise in the LFE channel alone

Channels: every option ending in -l or -r (--freq-l, --wave-r, ...) sets channel 1 or 2 and is
also spelled with the number (--freq-1, --wave-2); channels 3 to 8 take the same options with
their number: --freq-N, --end-freq-N, --level-N, --wave-N, --harmonics-N. In mono and stereo an
unset channel plays the start-up tone (440 Hz sine, -10 dB), as in the window; with more than
two channels an unset channel is silent, so that only the speakers asked for sound (a preset
sets every channel). A channel number outside the layout is refused.

Levels: tones and sweeps give their peak in dBFS, noise its RMS as AES17 does (a full-scale sine
is 0 dBFS). A file that would pass 4 GiB is refused before anything is written.
Exit status: 0 done, 1 cannot write, 2 option refused, 3 not played, 130 interrupted.)";

// Channel c's options: the window's left and right under their letters and their numbers
// (--freq-l is --freq-1), channels 3 to 8 under their numbers, out of the help's list, which
// explains them once.
void AddChannelOptions(CLI::App& app, ChannelOptions& channel, int c) {
  const std::string side = ChannelSuffix(c);
  if (c >= kChannelCount) {
    const std::vector<std::string> names = ChannelOptionNames(c);
    // Names and fields are paired by position: the first name writes freq, the second endFreq, and
    // so on. This order has to follow that of ChannelOptionNames, which may not return more names
    // than there are fields here.
    std::string* values[] = {&channel.freq, &channel.endFreq, &channel.level, &channel.wave,
                             &channel.harmonics};
    // An empty group hides an option from the help but leaves it parsed like the others.
    for (size_t k = 0; k < names.size(); ++k) app.add_option(names[k], *values[k])->group("");
    return;
  }
  const std::string name = side == "l" ? "left" : "right";
  const std::string number = side == "l" ? "-1" : "-2";
  // Both spellings belong to one option, so --freq-l and --freq-1 on the same line count as the
  // option given twice. The letter comes first because ParseCommandLine records an option under
  // its first long name.
  app.add_option("--freq-" + side + ",--freq" + number, channel.freq,
                 "frequency of the " + name +
                     " channel (a sweep's start): Hz as the window's field holds it, or a note "
                     "name with optional cents (440), e.g. --freq-" +
                     side + " 466.16, --freq-" + side + " C#5, --freq-" + side + " A4+15c");
  app.add_option(
      "--end-freq-" + side + ",--end-freq" + number, channel.endFreq,
      "a sweep's end, Hz or a note name (sweeps only), e.g. --end-freq-" + side + " 20000");
  // The level stays a text here because its unit may be part of it, as in 4dBu; the parser passes
  // such a value through without judging it.
  app.add_option(
      "--level-" + side + ",--level" + number, channel.level,
      "level in dB: peak for tones and sweeps, AES17 RMS for noise (-10); with --full-scale-volts "
      "also dBu, dBV or Vrms, e.g. --level-" +
          side + " -18, --level-" + side + " 4dBu");
  app.add_option(
      "--wave-" + side + ",--wave" + number, channel.wave,
      "sine | triangle | sawtooth | rectangle | exp-sweep | lin-sweep | sync-sweep | "
      "white | pink | multitone | octave-noise | third-octave-noise | tone-burst (sine); "
      "sync-sweep is the "
      "synchronized exponential sweep of Novak et al. (2015), whose harmonics line up in phase; "
      "octave-noise and third-octave-noise are periodic pink noise within the IEC 61260-1 "
      "(base-10) band around --freq, 1000 Hz unless given; tone-burst opens each second with "
      "6.5 Hann-shaped cycles of --freq, e.g. --wave-" +
          side + " exp-sweep");
  app.add_option("--harmonics-" + side + ",--harmonics" + number, channel.harmonics,
                 "ten slider positions 0..100, fundamental first, for sine tones "
                 "(100,0,0,0,0,0,0,0,0,0), e.g. --harmonics-" +
                     side + " 100,50,33,25,20,17,14,12,11,10");
}

// An option of the command line: a text read once the line has been parsed, or a flag.
struct Option {
  const char* name;
  // A pointer to member rather than to a variable, so that the tables can be constant and serve
  // any RenderOptions; AddOption joins the two. The type of the member also decides whether the
  // option takes a value.
  std::variant<std::string RenderOptions::*, bool RenderOptions::*> field;
  const char* help;  // what it takes (its default), e.g. an example
};

// The options before the channels' and after them, in the order --help lists them.
const Option kFormatOptions[] = {
    {"-o,--output", &RenderOptions::output,
     "WAV file to write; - for standard output, e.g. -o tone.wav, -o -"},
    {"--play", &RenderOptions::play,
     "play the signal through the sound server and return once it has been heard to the end; "
     "exits with 3 when nothing could be played, e.g. --play"},
    {"--loop", &RenderOptions::loop,
     "with --play: play until Ctrl+C (SIGINT or SIGTERM), which fades out and exits with 130; "
     "the signal repeats every --seconds, tones moved to a whole number of cycles in it (the "
     "exact frequency is shown), a --fade fades in once; a signal made periodic by --period "
     "repeats on its period, --preset channel-id on its cycle of turns; sweeps and other noise "
     "are refused, e.g. "
     "--play --loop --seconds 1"},
    {"--device", &RenderOptions::device,
     "with --play: the sink to play on, by name (the server's default), e.g. --device "
     "alsa_output.pci-0000_00_1f.3.analog-stereo"},
    {"--list-devices", &RenderOptions::listDevices,
     "list the sinks, one a line: name, tab, description; then exit, e.g. --list-devices"},
    {"--channels", &RenderOptions::channels,
     "1 to 8 channels in the standard layout of the count: mono, stereo, 2.1, quad, 5.0, 5.1, "
     "6.1, 7.1 (1; 2 with --preset), e.g. --channels 6"},
    {"--layout", &RenderOptions::layout,
     "mono | stereo | 2.1 | quad | 5.1 | 5.1-side | 7.1: the speakers, which set the channel "
     "count and the file's channel mask; --channels, if given, must agree, e.g. --layout 5.1"},
    {"--bits", &RenderOptions::bits,
     "8 | 16 | 24 | 32 bits of integer PCM (8; 24 with --preset), e.g. --bits 24"},
    {"--float", &RenderOptions::floatSamples, "32-bit IEEE float samples, e.g. --float"},
    {"--rate", &RenderOptions::rate,
     "frames per second, 8000..384000 (22050; 48000 with --preset), e.g. --rate 96000"},
    {"--seconds", &RenderOptions::seconds,
     "duration, any positive decimal, rounded to whole frames (3; 10 with --preset), e.g. "
     "--seconds 2.5"},
    {"--frames", &RenderOptions::frames,
     "duration in frames, instead of --seconds, e.g. --frames 48000"},
};
// A further text or flag needs only a field in RenderOptions and a row in one of these tables to
// be parsed and listed in the help.
const Option kSignalOptions[] = {
    {"--a4", &RenderOptions::a4, "Hz of the note A4 for note names (440), e.g. --a4 432"},
    {"--fade", &RenderOptions::fade,
     "raised-cosine fade-in and fade-out, in milliseconds (0), e.g. --fade 10"},
    {"--dither", &RenderOptions::dither,
     "none | tpdf: triangular dither of one LSB for integer samples, seeded (none), e.g. "
     "--dither tpdf"},
    {"--seed", &RenderOptions::seed,
     "seed of noise and dither, 0..18446744073709551615; the same seed gives the same bytes (0), "
     "e.g. --seed 7"},
    {"--preset", &RenderOptions::preset,
     "ebu (1 kHz, -18 dBFS) | smpte (1 kHz, -20 dBFS) | pink (pink noise, -20 dBFS RMS) | sweep "
     "(20 Hz-20 kHz exponential, -6 dBFS, 10 ms fades) | smpte-imd (60 Hz + 7 kHz 4:1, SMPTE "
     "RP 120) | din-imd (250 Hz + 8 kHz 4:1, DIN 45403) | ccif (19 + 20 kHz 1:1, IEC 60268-3 "
     "twin tone) | jtest (J-test jitter pattern, J. Dunn, AES preprint 3361) | polarity (200 Hz "
     "plus its second harmonic in phase) | cea-2010 (CEA-2010 tone bursts: 6.5 "
     "Hann-shaped cycles each second at the third-octave centre nearest --freq-l, 20-200 Hz, 63 "
     "unless given, 0 dBFS peak), each in every channel | channel-id (the pink "
     "preset's noise in each channel in turn, 2 s each and 0.5 s apart, the order listed on "
     "standard error); sets waves, frequencies, levels, harmonics and fade (channel-id also the "
     "length), e.g. --preset ebu"},
    {"--quiet", &RenderOptions::quiet, "no progress line on a terminal, e.g. --quiet"},
    {"--pre-silence", &RenderOptions::preSilence,
     "seconds of silence before the signal, rounded to whole frames (0), e.g. --pre-silence 1"},
    {"--post-silence", &RenderOptions::postSilence,
     "seconds of silence after the signal (0), e.g. --post-silence 2"},
    {"--inverse", &RenderOptions::inverse,
     "also write the sync-sweep's inverse filter as a 32-bit float WAV file, e.g. --inverse "
     "inv.wav"},
    {"--period", &RenderOptions::period,
     "frames after which the signal repeats exactly, 2..262144: white, pink and multitone become "
     "sums of cosines on its bins (--freq and --end-freq give the band), tones snap to whole "
     "cycles in it, e.g. --period 65536"},
    {"--tones-per-octave", &RenderOptions::tonesPerOctave,
     "a multitone's tones per octave, on the period's bins (3), e.g. --tones-per-octave 12"},
    {"--phases", &RenderOptions::phases,
     "newman | random: a multitone's phases, Newman's low-crest ones or the seed's (newman), e.g. "
     "--phases random"},
    {"--levels", &RenderOptions::levels,
     "print each channel's measured peak (dBFS), RMS (dB, AES17), crest factor and clipped share "
     "on standard error, e.g. --levels"},
    {"--full-scale-volts", &RenderOptions::fullScaleVolts,
     "the RMS voltage a full-scale sine gives at the output; lets levels be given in dBu, dBV or "
     "Vrms, e.g. --full-scale-volts 1.228 --level-l 4dBu"},
    {"--info", &RenderOptions::info,
     "write a JSON record of the render (version, every option as resolved, measured levels), "
     "e.g. --info render.json"},
};

// The parser keeps a reference to the field and writes to it during parse, so o has to outlive the
// parsing and must not be moved before it.
void AddOption(CLI::App& app, RenderOptions& o, const Option& option) {
  std::visit(
      [&](auto field) {
        // field is taken by value, so its type is exactly one of the variant's two alternatives. A
        // bool becomes a flag that stands alone, as --play does; a text takes the next word, as in
        // --rate 96000. Registered as an ordinary option, a bool would ask for a value as well.
        if constexpr (std::is_same_v<decltype(field), bool RenderOptions::*>) {
          app.add_flag(option.name, o.*field, option.help);
        } else {
          app.add_option(option.name, o.*field, option.help);
        }
      },
      option.field);
}

void AddOptions(CLI::App& app, RenderOptions& o) {
  app.footer(kExamples);
  // The flag makes parse throw CallForVersion, which carries this text to ParseCommandLine.
  app.set_version_flag("--version", std::string("sorvel-render ") + SORVEL_VERSION);
  for (const Option& option : kFormatOptions) AddOption(app, o, option);
  // The channel count is itself an option and unknown until the line is parsed, so the options of
  // all kMaxChannels channels are registered. --freq-5 therefore parses even in mono, and whether
  // it fits the layout can be judged only afterwards.
  for (int c = 0; c < kMaxChannels; ++c) AddChannelOptions(app, o.channel[c], c);
  for (const Option& option : kSignalOptions) AddOption(app, o, option);
}

// The parser's own complaint as one line that starts with the option it is about, like every
// other refusal: scripts read the first word, people the rest.
std::string ParseErrorLine(const CLI::ParseError& error) {
  std::string text = error.what();
  std::replace(text.begin(), text.end(), '\n', ' ');
  // The parser puts the option before the first colon: "--rate: 1 required TEXT missing" gives
  // "--rate". With no colon the option stays empty, and the message goes out whole at the end.
  const size_t colon = text.find(": ");
  const std::string option = colon == std::string::npos ? "" : text.substr(0, colon);
  // For leftover words the part before the colon is a sentence, not an option, and the words
  // themselves follow it. The colon has to be checked, since npos + 2 wraps round to 1 and substr
  // would return nearly the whole message.
  if (dynamic_cast<const CLI::ExtrasError*>(&error) && colon != std::string::npos) {
    const std::string extra = text.substr(colon + 2);
    // A leading dash tells a misspelt option from a stray value: "--colour" is reported as no
    // option, "blue" as a value without one.
    if (extra.starts_with("-")) return extra + ": not an option of sorvel-render (see --help)";
    return extra + ": a value without an option before it (see --help)";
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) && !option.empty()) {
    // These two tests rest on the library's English wording. If that changes, the message falls
    // through to the last line and is still shown in the parser's own words.
    if (text.find("At Most") != std::string::npos) return option + ": given more than once";
    if (text.find("missing") != std::string::npos) return option + ": needs a value";
  }
  return text + " (see --help)";
}

// The window's own formats render tones above half the rate as it does, aliased; say so.
std::vector<std::string> WindowWarnings(const RenderOptions& o) {
  std::vector<std::string> warnings;
  // The rate is compared as a text, and anything but 44100 counts as 22050. That suits only
  // options StaysInWindowGrammar has accepted, which are the only ones ParseCommandLine passes
  // here.
  const long double half = o.rate == "44100" ? 22050 : 11025;
  // In mono the right channel is not looked at, so a high --freq-r brings no warning there.
  for (int c = 0; c < (o.channels == "2" ? 2 : 1); ++c) {
    const std::string option = c == kLeft ? "--freq-l" : "--freq-r";
    // A text that does not read as a number is passed over without a warning.
    const auto hz = ReadNumber(o.channel[c].freq, '.');
    // Exactly half the rate is let through: at 22050 frames a second, 11025 Hz brings no warning
    // and 11026 Hz does.
    if (hz && *hz > half) {
      warnings.push_back(option + ": " + o.channel[c].freq + " Hz is above half the rate (" +
                         (o.rate == "44100" ? "22050" : "11025") + " Hz) and aliases");
    }
  }
  return warnings;
}

}  // namespace

// The line is parsed into texts, the numbers among them are made plain, and the result goes one of
// two ways: as options alone when the window's grammar covers them, otherwise as a built
// TestSignal. A refusal leaves kind at its initial value and puts its message in text, so callers
// have to look at kind before using the rest.
Command ParseCommandLine(int argc, const char* const* argv) {
  Command command;
  // A reference into the result, so what the parser writes is already in the command that is
  // returned.
  RenderOptions& o = command.options;
  CLI::App app{
      "Renders a reference tone or a test signal to a WAV file. Within the window's "
      "formats the tone is exactly the one a press of Play builds."};
  AddOptions(app, o);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    command.kind = CommandKind::kDone;
    command.text = app.help();
    return command;
  } catch (const CLI::CallForVersion& version) {
    command.kind = CommandKind::kDone;
    // Unlike the help text, the version text has no line end of its own.
    command.text = std::string(version.what()) + "\n";
    return command;
  } catch (const CLI::ParseError& error) {
    command.text = "sorvel-render: " + OneLine(ParseErrorLine(error)) + "\n";
    return command;
  }
  // This has to come before the grammar test, the warnings and BuildTestSignal, which all work
  // from the texts in o; WindowWarnings, for one, compares the rate with "44100" character by
  // character.
  MakeNumbersPlain(o);
  // Records what was on the line, hidden channel options included. Long names are held without
  // their dashes, so these are put back, and the first name stands for every spelling: -o is
  // recorded as --output and --freq-1 as --freq-l. Options with only a short name are left out.
  for (const CLI::Option* option : app.get_options()) {
    if (option->count() > 0 && !option->get_lnames().empty()) {
      o.given.insert("--" + option->get_lnames().front());
    }
  }
  // The window's grammar is tried first, so a line it covers never reaches BuildTestSignal;
  // testSignal is then left as it was, and the caller works from options.
  if (StaysInWindowGrammar(o)) {
    command.kind = CommandKind::kWindow;
    command.warnings = WindowWarnings(o);
    return command;
  }
  // The result holds either the signal or the reason for refusing it. Warnings go straight into
  // the command, so any added before a refusal are returned along with it.
  auto testSignal = BuildTestSignal(o, &command.warnings);
  // get_if gives null when the signal was built, which makes the std::get below certain to find a
  // TestSignal.
  if (auto* refusal = std::get_if<std::string>(&testSignal)) {
    command.text = "sorvel-render: " + OneLine(*refusal) + "\n";
    return command;
  }
  command.kind = CommandKind::kSignal;
  command.testSignal = std::get<TestSignal>(testSignal);
  return command;
}

}  // namespace sorvel
