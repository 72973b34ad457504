// SPDX-License-Identifier: MIT
#include "app/CommandLine.h"

#include <algorithm>
#include <string_view>

#include "ui/main/ApplicationSetup.h"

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

std::optional<int> RefuseArgument(std::string_view argument, std::ostream& err) {
  err << "sorvel: unexpected argument \"" << argument << "\"\n"
      << kUsage << "Run sorvel --help for more information.\n";
  return kUsageStatus;
}

// The options Qt 6 takes out of the command line itself, each written with one dash or two:
// QGuiApplication's and QApplication's, and those of the X11 platform (which the others leave).
constexpr std::string_view kQtOptionsWithValue[] = {
    "platform",     "platformpluginpath", "platformtheme", "plugin",        "qwindowgeometry",
    "qwindowtitle", "qwindowicon",        "session",       "qmljsdebugger", "style",
    "stylesheet"};
constexpr std::string_view kX11OptionsWithValue[] = {"display",  "name",  "visual",
                                                     "geometry", "title", "icon"};
constexpr std::string_view kQtFlags[] = {"reverse", "testability", "widgetcount", "qdevel",
                                         "qdebug",  "nograb",      "dograb"};
constexpr std::string_view kQtOptionsWithEquals[] = {"qmljsdebugger=", "style=", "stylesheet="};

// The option's name without its one or two dashes; empty when it is no option.
std::string_view OptionName(std::string_view argument) {
  if (argument.starts_with("--")) return argument.substr(2);
  if (argument.starts_with("-")) return argument.substr(1);
  return {};
}

bool OneOf(std::string_view name, std::span<const std::string_view> names) {
  return std::ranges::find(names, name) != names.end();
}

bool HasPrefixIn(std::string_view name, std::span<const std::string_view> prefixes) {
  return std::ranges::any_of(prefixes, [name](std::string_view p) { return name.starts_with(p); });
}

// argv's strings for the X11 instance name; pointers Qt leaves in place are recognised by address.
char gNameOption[] = "-name";
char gInstanceName[sizeof(ui::kDesktopId)] = {};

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

std::optional<int> RefuseUnknownArguments(std::span<char* const> arguments, std::ostream& err) {
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view name = OptionName(arguments[i]);
    if (OneOf(name, kQtOptionsWithValue) || OneOf(name, kX11OptionsWithValue)) {
      ++i;  // its value, whatever it looks like
    } else if (!OneOf(name, kQtFlags) && !HasPrefixIn(name, kQtOptionsWithEquals)) {
      return RefuseArgument(arguments[i], err);
    }
  }
  return std::nullopt;
}

std::vector<char*> ArgumentsForQt(std::span<char* const> arguments) {
  std::vector<char*> result(arguments.begin(), arguments.end());
  const bool named =
      std::ranges::any_of(arguments.subspan(std::min<size_t>(1, arguments.size())),
                          [](const char* argument) { return OptionName(argument) == "name"; });
  if (!named && !result.empty()) {
    std::ranges::copy(std::string_view(ui::kDesktopId), gInstanceName);
    result.insert(result.begin() + 1, {gNameOption, gInstanceName});
  }
  result.push_back(nullptr);  // argv[argc], as the C runtime gives it
  return result;
}

std::optional<int> RefuseLeftoverArguments(std::span<char* const> arguments, std::ostream& err) {
  // Platforms other than X11 leave the instance name alone; its value then stands where the
  // program's name stood.
  if (arguments.size() >= 3 && arguments[1] == gNameOption && arguments[2] == gInstanceName) {
    arguments = arguments.subspan(2);
  }
  if (arguments.size() <= 1) return std::nullopt;
  return RefuseArgument(arguments[1], err);
}

}  // namespace sorvel
