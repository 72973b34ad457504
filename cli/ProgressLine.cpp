// SPDX-License-Identifier: MIT
#include "cli/ProgressLine.h"

#include <unistd.h>

#include <cstdio>

namespace sorvel {
namespace {

// Estimates the time left from the average speed since construction and draws it over one terminal
// line. Update stores the length of the text it drew in shownLength_, and Clear, which the
// destructor also runs, blanks that many columns. A length of zero means that nothing is on the
// line.
constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kRefresh = std::chrono::milliseconds(250);

void Put(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

ProgressLine::ProgressLine(int64_t total, bool wanted)
    : total_(total), enabled_(wanted && total > 0 && ::isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() {
  Clear();
}

void ProgressLine::Update(int64_t done) {
  // Zero units done must leave here, because the estimate below divides by done.
  if (!enabled_ || done <= 0) return;
  const auto now = Clock::now();
  if (now - start_ < kQuietStart || now - lastShown_ < kRefresh) return;
  lastShown_ = now;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // With 30 of 120 units done in 10 seconds, 10 * 90 / 30 gives 30 seconds left, shown as "25%,
  // 0:30 left".
  const double left = elapsed * static_cast<double>(total_ - done) / static_cast<double>(done);
  const int percent = static_cast<int>(100 * done / total_);
  std::string line = "sorvel-render: " + std::to_string(percent) + "%, " +
                     Duration(static_cast<int64_t>(left + 0.5)) + " left";
  // Taken before the padding, so that blanks are not counted as text to cover next time.
  const size_t length = line.size();
  // Blanks over the end of a longer line shown before.
  if (length < shownLength_) line.append(shownLength_ - length, ' ');
  Put("\r" + line);
  shownLength_ = length;
}

void ProgressLine::Clear() {
  if (shownLength_ == 0) return;
  Put("\r" + std::string(shownLength_, ' ') + "\r");
  shownLength_ = 0;
}

std::string ProgressLine::Duration(int64_t seconds) {
  char text[32];
  // Hours appear from 3600 seconds on: 3599 gives "59:59" and 3600 gives "1:00:00".
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

}  // namespace sorvel
