// SPDX-License-Identifier: MIT
#pragma once
// The window takes no arguments. It answers --help and --version (before any display is opened, so
// both work on a text console) and refuses anything else with a short usage; Qt's own options
// (-platform NAME, -style NAME, ...) are taken by QApplication before the check.

#include <optional>
#include <ostream>
#include <span>

namespace sorvel {

inline constexpr int kUsageStatus = 2;

// The exit status once --help or --version has been answered on `out`; nullopt otherwise.
std::optional<int> AnswerInformationOptions(std::span<char* const> arguments, std::ostream& out);

// After QApplication has taken its own options: kUsageStatus with a usage on `err` when anything
// besides the program name is left; nullopt when the window may start.
std::optional<int> RefuseLeftoverArguments(std::span<char* const> arguments, std::ostream& err);

}  // namespace sorvel
