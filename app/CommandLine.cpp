// SPDX-License-Identifier: MIT
#include "app/CommandLine.h"

#include <string_view>

namespace sorvel {
namespace {

constexpr std::string_view kUsage = "Usage: sorvel [--help | --version]\n";

void PrintHelp(std::ostream& out) {
  out << kUsage
      << "\nOpens Sorvel's window: reference tones for a left and a right channel, played at once"
         "\nor saved as WAV files. The window takes no arguments; sorvel-render builds the same"
         "\ntones from the command line.\n"
         "\n  --help     show this text and exit"
         "\n  --version  show the version and exit\n"
         "\nQt's own options (-platform NAME, -style NAME, ...) are passed to Qt.\n";
}

}  // namespace

std::optional<int> AnswerInformationOptions(std::span<char* const> arguments, std::ostream& out) {
  if (arguments.size() != 2) return std::nullopt;
  const std::string_view option = arguments[1];
  if (option == "--help" || option == "-h") {
    PrintHelp(out);
    return 0;
  }
  if (option == "--version") {
    out << "sorvel " << SORVEL_VERSION << "\n";
    return 0;
  }
  return std::nullopt;
}

std::optional<int> RefuseLeftoverArguments(std::span<char* const> arguments, std::ostream& err) {
  if (arguments.size() <= 1) return std::nullopt;
  err << "sorvel: unexpected argument \"" << arguments[1] << "\"\n"
      << kUsage << "Run sorvel --help for more information.\n";
  return kUsageStatus;
}

}  // namespace sorvel
