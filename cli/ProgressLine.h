// SPDX-License-Identifier: MIT
#pragma once
// The progress of a long render on a terminal: percent done and time left on one line of standard
// error, rewritten in place and cleared at the end. Nothing at all when standard error is not a
// terminal, and nothing for a render done within its first second.

#include <chrono>
#include <cstdint>
#include <string>

namespace sorvel {

class ProgressLine {
 public:
  // `total` units of work; `wanted` false (--quiet) silences the line.
  ProgressLine(int64_t total, bool wanted);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // `done` units are finished.
  void Update(int64_t done);
  // Removes the line, e.g. before a message; Update may show it again.
  void Clear();

  // "1:05" or "2:03:04".
  static std::string Duration(int64_t seconds);

 private:
  using Clock = std::chrono::steady_clock;
  int64_t total_;
  bool enabled_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastShown_{};
  size_t shownLength_ = 0;
};

}  // namespace sorvel
