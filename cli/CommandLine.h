// SPDX-License-Identifier: MIT
#pragma once
// sorvel-render's command line: what it asks for, which of the two builds makes it, or why it is
// refused. Parsing writes nothing and prints nothing, so the fuzzer and the tests drive it whole.

#include <string>
#include <vector>

#include "cli/RenderOptions.h"
#include "synth/testsignal/TestSignal.h"

namespace sorvel {

enum class CommandKind {
  kDone,     // --help or --version: `text` goes to standard output, exit 0
  kRefused,  // `text` (one complaint line, maybe a usage hint) goes to standard error, exit 2
  kWindow,   // the window's own build, from `options`
  kSignal,   // the test-signal renderer, from `testSignal`
};

struct Command {
  CommandKind kind = CommandKind::kRefused;
  std::string text;
  RenderOptions options;  // as given (output, --play and --quiet for every kind that renders)
  TestSignal testSignal;  // kSignal
  std::vector<std::string> warnings;  // kWindow, kSignal: one line each, for standard error
};

// Parses argv (argv[0] the program) and, for the test-signal path, checks every value.
Command ParseCommandLine(int argc, const char* const* argv);

}  // namespace sorvel
