// SPDX-License-Identifier: MIT
// The fast build reports the reference build's progress positions, from the calling thread, is the
// build Play uses, and runs on the calling thread alone when the system refuses it helpers.
#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "panel/HeadlessPanel.h"
#include "synth/windowtone/FastRender.h"
#include "tests/windowtone/AddressSpaceLimit.h"
#include "tests/windowtone/FastRenderSupport.h"

namespace sorvel {
namespace {

using namespace fast_render_test;

// The distinct positions of the reference's every-1000th-frame reports, in order.
std::vector<int> DistinctReferencePositions(const TWaveParams& p) {
  std::vector<int> positions;
  RenderReference(p, [&](int percent) {
    if (positions.empty() || positions.back() != percent) positions.push_back(percent);
  });
  return positions;
}

TEST(FastRenderTest, ReportsTheReferenceProgressPositionsFromTheCallingThread) {
  const auto caller = std::this_thread::get_id();
  for (int32_t count : {0, 1, 999, 1000, 1001, 4096, 66150, 99999, 661500, 1323000}) {
    const TWaveParams p =
        ParamsOf({"", 2, 44100, count, {441, kZeroDb, wkRec}, {440, kZeroDb, wkNok}});
    const std::vector<int> expected = DistinctReferencePositions(p);
    for (int threads : {1, 2, 3}) {
      std::vector<int> reported;
      bool onCaller = true;
      RenderFastWith(
          p,
          [&](int percent) {
            reported.push_back(percent);
            onCaller = onCaller && std::this_thread::get_id() == caller;
          },
          {std::nullopt, threads}, nullptr);
      EXPECT_EQ(reported, expected) << count << " frames, " << threads << " threads";
      EXPECT_TRUE(onCaller);
    }
  }
}

// A thread the system will not start (here for want of address space for its stack) is done
// without: the build runs on the calling thread alone and gives the same bytes.
// Whether a thread can start now.
bool ThreadStarts() {
  try {
    std::thread([] {}).join();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

TEST(FastRenderTest, ThreadsTheSystemRefusesAreDoneWithout) {
  if (test::kAddressSanitizer) GTEST_SKIP() << test::kNoLimitUnderAsan;
  const TWaveParams p =
      ParamsOf({"", 4, 44100, 44100, {440, kZeroDb, wkSin, kRich}, {1000, kQuiet, wkTri}});
  const auto reference = RenderReference(p, nullptr);
  FastRenderStats stats;
  std::shared_ptr<const WaveImage> fast;
  {
    // Room for the 176 kB image, none for a thread's 8 MiB stack.
    test::AddressSpaceLimit limit(1024);
    ASSERT_TRUE(limit.Set());
    if (ThreadStarts()) {
      ASSERT_TRUE(limit.Lift());
      GTEST_SKIP() << "the limit does not keep a thread from starting here (an emulator maps "
                      "its guest's memory itself)";
    }
    try {
      fast = RenderFastWith(p, nullptr, {std::nullopt, 4}, &stats);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    ASSERT_TRUE(limit.Lift());
  }
  ASSERT_TRUE(fast);
  EXPECT_EQ(stats.threads, 1);
  EXPECT_EQ(FirstDifference(*reference, *fast), "");
}

TEST(FastRenderTest, PlayBuildsWithTheFastPath) {
  // The reference reports every 1000th of 220500 frames, repeating positions; the fast build
  // reports each position once.
  ToneState state;
  HeadlessPanel panel(state);
  panel.waveButtons[kLeft] = {false, false, false, true};
  panel.format.playTimeText = "10";
  panel.SetRB();
  panel.Play();
  std::vector<int> expected = DistinctReferencePositions(state.PrevParams);
  expected.push_back(0);  // the bar returns to 0 after the build
  EXPECT_EQ(panel.progressHistory, expected);
}

}  // namespace
}  // namespace sorvel
