// SPDX-License-Identifier: MIT
// The command line as parsed: which build a command takes, the signal it describes, and every
// refusal naming its option.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/DecimalCount.h"
#include "cli/NoteName.h"
#include "panel/HeadlessPanel.h"

namespace sorvel {
namespace {

// The amplitude one Play of the window builds a level text at.
double WindowAmp(const std::string& level) {
  // Expected amplitudes come from the window's own path and not from a dB formula here, so the
  // exact comparisons in the tests hold only while both builds turn a level text into the same
  // double. Only the left level and the play time are set; an empty result from Play is taken as
  // success before Amp is read.
  ToneState state;
  HeadlessPanel panel(state);
  panel.levelText[kLeft] = level;
  panel.format.playTimeText = "1";
  EXPECT_FALSE(panel.Play().has_value());
  return state.CurParams.Amp[kLeft];
}

// Puts a program name in front, since ParseCommandLine takes a whole argv and the options start at
// index 1. The vector lives only for the call; the pointers in it refer to the caller's strings.
Command Parse(std::initializer_list<const char*> args) {
  std::vector<const char*> argv{"sorvel-render"};
  argv.insert(argv.end(), args);
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// A note counts as semitones from A4, with cents as hundredths of one: C#5 is 4 above, giving 440
// x 2^(4/12), and Eb2 is 30 below. B#3 is the same pitch as C4, 9 below, so its octave number
// belongs to the letter before the sharp is applied.
TEST(NoteName, NamesAndCents) {
  struct Case {
    const char* text;
    long double a4;
    long double expected;
  };
  const Case cases[] = {
      {"A4", 440, 440},
      {"A4+15c", 440, 440 * std::exp2(15.0L / 1200)},
      {"C#5", 440, 440 * std::exp2(4.0L / 12)},
      {"Bb3", 440, 440 * std::exp2(-11.0L / 12)},
      {"Eb2-30c", 432, 432 * std::exp2(-30.0L / 12 - 30.0L / 1200)},
      {"C-1", 440, 440 * std::exp2(-69.0L / 12)},
      {"G9", 440, 440 * std::exp2(58.0L / 12)},
      {"B#3", 440, 440 * std::exp2(-9.0L / 12)},
      {"A4-100c", 440, 220 * std::exp2(11.0L / 12)},
      {"A4+0.5c", 440, 440 * std::exp2(0.5L / 1200)},
  };
  for (const Case& c : cases) {
    // Exact equality, no tolerance: the expected value is worked out in long double and rounded to
    // double once, at the cast. A parser that rounded at an intermediate step could miss by the
    // last bit. An empty result compares unequal too.
    EXPECT_EQ(NoteFrequency(c.text, c.a4), static_cast<double>(c.expected)) << c.text;
  }
  // A literal as well, so that one case does not depend on the exp2 call the table shares.
  EXPECT_EQ(NoteFrequency("C#5", 440), 554.36526195374415) << "C#5";
  // Octaves run from -1 to 9 and cents to 100 either way, so A-2, A10 and A4+101c are just
  // outside. The letter must be upper case, and a cents part needs its sign, its digits and a
  // single closing c, with no space and no exponent.
  for (const char* bad : {"", "H4", "a4", "A", "A10", "A-2", "A#", "A4+", "A4+15", "A4 +15c",
                          "A4+101c", "A4-100.5c", "A4+1e1c", "A4c", "A#b4", "A4+15cc", "Ab-1+c"}) {
    EXPECT_FALSE(NoteFrequency(bad, 440)) << bad;
  }
}

// The result is text x multiplier / 10^shift, rounded once to the nearest integer with ties to
// even. With shift 3 the text is in milliseconds: 0.01134 x 44100 / 1000 is 0.500094, just over a
// half, so 1.
TEST(DecimalCount, ExactFromTheDigits) {
  struct Case {
    const char* text;
    uint32_t multiplier;
    int shift;
    std::optional<uint64_t> expected;
  };
  // The largest signed 64-bit value. It is odd, so the tie at kMax + 0.5 rounds to the even number
  // above and is refused: the limit applies after rounding.
  constexpr uint64_t kMax = 9223372036854775807;
  const Case cases[] = {
      {"0.1", 44100, 0, 4410},  // 0.1 x 44100 in doubles is 4410.000000000001
      {"2.5", 48000, 0, 120000},
      {"1e-3", 48000, 0, 48},
      {".5", 1, 0, 0},   // a tie goes to the even 0
      {"1.5", 1, 0, 2},  // and to the even 2
      {"2.5", 1, 0, 2},
      {"2.5000000000000000000001", 1, 0, 3},
      {"0.00001", 8000, 0, 0},
      {"0.0000625", 8000, 0, 0},  // exactly half a frame
      {"0.0001875", 8000, 0, 2},  // one and a half
      {"10", 44100, 3, 441},      // milliseconds
      {"0.01134", 44100, 3, 1},
      {"007", 10, 0, 70},
      {"1E2", 1, 0, 100},
      {"24019198012642.65", 384000, 0, std::nullopt},  // > 2^63 - 1 frames
      {"24019198012642.64", 384000, 0, 9223372036854773760},
      {"9223372036854775807", 1, 0, kMax},
      {"9223372036854775807.5", 1, 0, std::nullopt},
      {"1e999999999999", 1, 0, std::nullopt},
      {"1e-999999999999", 1, 0, 0},
      {"0e999999999999", 1, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaledDecimal(c.text, c.multiplier, c.shift, kMax), c.expected) << c.text;
  }
  for (const char* bad :
       {"", ".", "-1", "+1", " 1", "1 ", "1e", "1e+", "1.2.3", "inf", "0x10", "1,5"}) {
    // The whole text must be a number: stray spaces, a sign or an exponent without digits refuse
    // it and do not end the reading early.
    EXPECT_FALSE(ScaledDecimal(bad, 1, 0, kMax)) << bad;
  }
  // The full unsigned range is readable, and one more is refused, not wrapped to 0. A count is
  // digits only, so 1.0 is refused although its value is whole.
  EXPECT_EQ(ReadCount("18446744073709551615", UINT64_MAX), UINT64_MAX);
  EXPECT_FALSE(ReadCount("18446744073709551616", UINT64_MAX));
  EXPECT_FALSE(ReadCount("1.0", UINT64_MAX));
}

TEST(CommandLine, WindowGrammarTakesTheWindowsBuild) {
  // Only the first list spells out its type; the loop's element type is deduced from it and the
  // bare braces after it convert.
  for (auto args : {std::initializer_list<const char*>{"-o", "x.wav"},
                    {"--rate", "44100", "--bits", "16", "--seconds", "30", "--channels", "2",
                     "--freq-r", "-440", "--wave-l", "rectangle", "-o", "-"},
                    // refused by the window's own checks, with the window's words
                    {"--harmonics-l", "1,2", "-o", "x.wav"}}) {
    EXPECT_EQ(Parse(args).kind, CommandKind::kWindow) << *(args.begin() + 1);
  }
  // One option or value outside the window's grammar is enough to move the whole command to the
  // signal build. Spelling counts as well as value: 2.0 seconds is such a text.
  for (auto args : {std::initializer_list<const char*>{"--rate", "48000"},
                    {"--channels", "3"},
                    {"--layout", "stereo"},
                    {"--layout", "5.1", "--freq-3", "1000"},
                    {"--bits", "24"},
                    {"--seconds", "2.0"},
                    {"--seconds", "11"},
                    {"--freq-l", "A4"},
                    {"--wave-l", "white"},
                    {"--dither", "none"},
                    {"--float"}}) {
    const Command command = Parse(args);
    // Prints the first argument, not the second as above, because the list with --float has just
    // one element.
    EXPECT_EQ(command.kind, CommandKind::kSignal) << *args.begin() << command.text;
  }
}

TEST(CommandLine, TestSignalFromOptions) {
  // --a4 follows the note it tunes, so notes can only be resolved once every option has been read.
  // The left wave and level are left out on purpose of the checks on defaults below.
  const Command c = Parse({"--rate",       "96000",
                           "--bits",       "24",
                           "--channels",   "2",
                           "--seconds",    "0.1",
                           "--freq-l",     "Eb2-30c",
                           "--a4",         "432",
                           "--wave-r",     "exp-sweep",
                           "--freq-r",     "20",
                           "--end-freq-r", "A9",
                           "--level-r",    "-6",
                           "--fade",       "5",
                           "--dither",     "tpdf",
                           "--seed",       "18446744073709551615"});
  ASSERT_EQ(c.kind, CommandKind::kSignal) << c.text;
  const TestSignal& s = c.testSignal;
  EXPECT_EQ(s.format.rate, 96000);
  EXPECT_EQ(s.format.channels, 2);
  EXPECT_EQ(s.format.encoding, SampleEncoding::kSigned24);
  // 0.1 s x 96000 is 9600 frames; the 5 ms fade below is 5 x 96 = 480.
  EXPECT_EQ(s.format.frames, 9600);
  EXPECT_EQ(s.channel[0].kind, SignalKind::kTone);
  EXPECT_EQ(s.channel[0].wave, wkSin);
  EXPECT_EQ(s.channel[0].freq, static_cast<double>(432 * std::exp2(-30.0L / 12 - 30.0L / 1200)));
  // No --level-l was given: the default is the amplitude of -10 dB.
  EXPECT_EQ(s.channel[0].amp, WindowAmp("-10"));
  EXPECT_EQ(s.channel[0].harm[0], 1.0);
  EXPECT_EQ(s.channel[1].kind, SignalKind::kExpSweep);
  EXPECT_EQ(s.channel[1].freq, 20.0);
  // A9 lies five octaves above A4, so 432 x 32 = 13824 Hz, which a double holds exactly.
  EXPECT_EQ(s.channel[1].endFreq, 432 * std::exp2(5.0));
  EXPECT_EQ(s.channel[1].amp, WindowAmp("-6"));
  EXPECT_EQ(s.fadeFrames, 480);
  EXPECT_TRUE(s.tpdfDither);
  EXPECT_EQ(s.seed, UINT64_MAX);

  const Command f = Parse({"--float", "--frames", "7", "--wave-l", "white", "--level-l", "3"});
  ASSERT_EQ(f.kind, CommandKind::kSignal) << f.text;
  EXPECT_EQ(f.testSignal.format.encoding, SampleEncoding::kFloat32);
  EXPECT_EQ(f.testSignal.format.rate, 22050);
  EXPECT_EQ(f.testSignal.format.channels, 1);
  EXPECT_EQ(f.testSignal.format.frames, 7);
  EXPECT_EQ(f.testSignal.channel[0].kind, SignalKind::kWhiteNoise);
  EXPECT_EQ(f.testSignal.channel[0].amp, 1.0);  // levels above 0 dB clamp, as in the window
  // --bits 32 agrees with --float and is accepted; the refusals below include 24 beside it.
  EXPECT_EQ(Parse({"--float", "--bits", "32"}).testSignal.format.encoding,
            SampleEncoding::kFloat32);
}

TEST(CommandLine, Presets) {
  // The frequencies are compared only where the signal uses them, so the 440 of pink and the 0 end
  // frequencies are fillers. A fade of 480 frames is 10 ms at the presets' 48000 Hz.
  struct Case {
    const char* name;
    SignalKind kind;
    double freq;
    double endFreq;
    const char* level;
    int64_t fadeFrames;
  };
  const Case cases[] = {
      {"ebu", SignalKind::kTone, 1000, 0, "-18", 0},
      {"smpte", SignalKind::kTone, 1000, 0, "-20", 0},
      {"pink", SignalKind::kPinkNoise, 440, 0, "-20", 0},
      {"sweep", SignalKind::kExpSweep, 20, 20000, "-6", 480},
  };
  for (const Case& c : cases) {
    const Command command = Parse({"--preset", c.name});
    ASSERT_EQ(command.kind, CommandKind::kSignal) << c.name << command.text;
    const TestSignal& s = command.testSignal;
    EXPECT_EQ(s.format.rate, 48000);
    EXPECT_EQ(s.format.encoding, SampleEncoding::kSigned24);
    EXPECT_EQ(s.format.channels, 2);
    // Ten seconds: 10 x 48000.
    EXPECT_EQ(s.format.frames, 480000);
    EXPECT_EQ(s.fadeFrames, c.fadeFrames);
    for (int k = 0; k < s.format.channels; ++k) {
      const ChannelSignal& channel = s.channel[k];
      EXPECT_EQ(channel.kind, c.kind) << c.name;
      if (c.kind != SignalKind::kPinkNoise) {
        EXPECT_EQ(channel.freq, c.freq) << c.name;
      }
      if (c.kind == SignalKind::kExpSweep) {
        EXPECT_EQ(channel.endFreq, c.endFreq) << c.name;
      }
      EXPECT_EQ(channel.amp, WindowAmp(c.level)) << c.name;
    }
  }
  // The format stays the user's to choose.
  const Command c =
      Parse({"--preset", "ebu", "--rate", "96000", "--float", "--channels", "1", "--frames", "10"});
  ASSERT_EQ(c.kind, CommandKind::kSignal) << c.text;
  EXPECT_EQ(c.testSignal.format.rate, 96000);
  EXPECT_EQ(c.testSignal.format.encoding, SampleEncoding::kFloat32);
  EXPECT_EQ(c.testSignal.format.channels, 1);
  EXPECT_EQ(c.testSignal.format.frames, 10);
}

TEST(CommandLine, RefusalsNameTheirOption) {
  // The option is the one the message must name, which need not be on the command line: an
  // exp-sweep without an end is refused by naming --end-freq-l.
  struct Case {
    std::vector<const char*> args;
    const char* option;
  };
  // Some refusals depend on two options. 0.00001 s at 8000 Hz is 0.08 frames, which rounds to
  // none. A fade of 1500.1 ms exceeds half of 3 s. A4 at 1e308 passes alone, but A9 is 32 times
  // that and overflows, so the note's option is named. The sweep preset ends at 20000 Hz, above
  // half of a 32000 Hz rate. An added --rate 48000 takes a command out of the window's grammar,
  // whose own checks would otherwise keep it as a window command.
  const std::vector<Case> cases = {
      {{"--rate", "7999"}, "--rate"},
      {{"--rate", "384001"}, "--rate"},
      {{"--rate", "48000.0"}, "--rate"},
      {{"--bits", "12"}, "--bits"},
      {{"--bits", "24", "--float"}, "--bits"},
      {{"--channels", "9", "--rate", "48000"}, "--channels"},
      {{"--seconds", "0"}, "--seconds"},
      {{"--seconds", "-1"}, "--seconds"},
      {{"--seconds", "0.00001", "--rate", "8000"}, "--seconds"},
      {{"--seconds", "1e30"}, "--seconds"},
      {{"--seconds", "2", "--frames", "10"}, "--frames"},
      {{"--frames", "0"}, "--frames"},
      {{"--frames", "9223372036854775808"}, "--frames"},
      {{"--freq-l", "H4"}, "--freq-l"},
      {{"--freq-r", "A4+101c"}, "--freq-r"},
      {{"--freq-l", "1e999"}, "--freq-l"},
      {{"--a4", "0", "--freq-l", "A4"}, "--a4"},
      {{"--a4", "1e308", "--freq-l", "A9"}, "--freq-l"},
      {{"--wave-l", "square", "--rate", "48000"}, "--wave-l"},
      {{"--wave-l", "exp-sweep"}, "--end-freq-l"},
      {{"--end-freq-l", "1000"}, "--end-freq-l"},
      {{"--wave-r", "exp-sweep", "--freq-r", "0", "--end-freq-r", "100"}, "--freq-r"},
      {{"--wave-l", "exp-sweep", "--freq-l", "100", "--end-freq-l", "-1"}, "--end-freq-l"},
      {{"--wave-l", "exp-sweep", "--freq-l", "100", "--end-freq-l", "100"}, "--end-freq-l"},
      {{"--wave-l", "white", "--freq-l", "100"}, "--freq-l"},
      {{"--wave-l", "pink", "--harmonics-l", "100,0,0,0,0,0,0,0,0,0"}, "--harmonics-l"},
      {{"--level-l", " -3", "--rate", "48000"}, "--level-l"},
      {{"--harmonics-r", "100,0", "--rate", "48000"}, "--harmonics-r"},
      {{"--fade", "-1"}, "--fade"},
      {{"--fade", "1500.1", "--seconds", "3"}, "--fade"},
      {{"--dither", "rect"}, "--dither"},
      {{"--dither", "tpdf", "--float"}, "--dither"},
      {{"--seed", "18446744073709551616"}, "--seed"},
      {{"--seed", "-1"}, "--seed"},
      {{"--preset", "aes"}, "--preset"},
      {{"--preset", "ebu", "--level-l", "-20"}, "--level-l"},
      {{"--preset", "pink", "--wave-r", "white"}, "--wave-r"},
      {{"--preset", "sweep", "--fade", "5"}, "--fade"},
      {{"--preset", "smpte", "--harmonics-l", "100,0,0,0,0,0,0,0,0,0"}, "--harmonics-l"},
      {{"--preset", "sweep", "--end-freq-r", "10000"}, "--end-freq-r"},
      {{"--preset", "sweep", "--rate", "32000"}, "--rate"},
      {{"--bogus"}, "--bogus"},
      {{"--rate"}, "--rate"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv{"sorvel-render"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const Command command = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    // Without a newline, find returns npos and substr keeps the whole text.
    const std::string first = command.text.substr(0, command.text.find('\n'));
    EXPECT_EQ(command.kind, CommandKind::kRefused) << c.args[0] << " " << first;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(first.rfind("sorvel-render: ", 0), 0u) << first;
    // Just the first line is searched, so an option mentioned further down does not count.
    EXPECT_NE(first.find(c.option), std::string::npos) << first;
  }
}

TEST(CommandLine, HelpShowsEveryOptionWithAnExample) {
  const Command help = Parse({"--help"});
  ASSERT_EQ(help.kind, CommandKind::kDone);
  for (const char* option : {"--output",  "--play",    "--channels",    "--bits",   "--float",
                             "--rate",    "--seconds", "--frames",      "--freq-l", "--end-freq-r",
                             "--level-l", "--wave-r",  "--harmonics-l", "--a4",     "--fade",
                             "--dither",  "--seed",    "--preset",      "--quiet",  "--layout"}) {
    // The help's example for --output is written with -o, so that is the spelling looked for.
    const bool shortForm = std::string(option) == "--output";
    const std::string example = std::string("e.g. ") + (shortForm ? "-o" : option);
    // The option must directly follow "e.g. ": being listed without an example is not enough.
    EXPECT_NE(help.text.find(example), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace sorvel
