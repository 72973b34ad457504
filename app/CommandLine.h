// SPDX-License-Identifier: MIT
#pragma once
// The window takes no arguments. It answers --help and --version and refuses anything else with a
// short usage, all before any display is opened, so that each works on a text console. Qt's own
// options (-platform NAME, -style NAME, ...) are left for QApplication.

#include <optional>
#include <ostream>
#include <span>
#include <vector>

namespace sorvel {

inline constexpr int kUsageStatus = 2;

// The exit status once --help or --version has been answered on `out`; nullopt otherwise.
std::optional<int> AnswerInformationOptions(std::span<char* const> arguments, std::ostream& out);

// Before QApplication: kUsageStatus with a usage on `err` when an argument is not one of Qt's own
// options or its value; nullopt when the arguments may go to Qt.
std::optional<int> RefuseUnknownArguments(std::span<char* const> arguments, std::ostream& err);

// The arguments to give QApplication: `arguments` with "-name <desktop id>" after the program's
// name, so that X11 gives the windows' WM_CLASS the desktop entry's id, unless the command line
// names an instance itself. The pointers are `arguments`' own and two static strings.
std::vector<char*> ArgumentsForQt(std::span<char* const> arguments);

// After QApplication has taken its own options out of ArgumentsForQt's list: kUsageStatus with a
// usage on `err` when anything besides the program name is left (an option of a platform that is
// not the one in use, such as -display on Wayland); nullopt when the window may start.
std::optional<int> RefuseLeftoverArguments(std::span<char* const> arguments, std::ostream& err);

}  // namespace sorvel
