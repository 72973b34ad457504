// SPDX-License-Identifier: MIT
#include "runtime/WorkerPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace sorvel {
namespace {

// Back-to-back jobs are where a lost or repeated wake-up shows: every thread must run each job
// exactly once, and Run must not return before the helpers have.
TEST(WorkerPoolTest, EveryThreadRunsEachJobOnce) {
  for (int threads : {1, 2, 4}) {
    WorkerPool pool(threads);
    ASSERT_EQ(pool.Size(), threads);
    std::vector<std::atomic<int>> runs(static_cast<size_t>(threads));
    constexpr int kJobs = 2000;
    for (int job = 0; job < kJobs; ++job) {
      pool.Run([&](int t) { runs[static_cast<size_t>(t)].fetch_add(1); });
      for (int t = 0; t < threads; ++t) ASSERT_EQ(runs[static_cast<size_t>(t)], job + 1) << t;
    }
  }
}

// A job for fewer threads than the pool has engages threads 0 .. n - 1 alone, each once, while
// the helpers left out may still be waking for the jobs before: the engaged counts alternate.
TEST(WorkerPoolTest, AJobOfFewThreadsRunsOnThoseAlone) {
  constexpr int kThreads = 5;
  WorkerPool pool(kThreads);
  std::vector<std::atomic<int>> runs(kThreads);
  std::vector<int> expected(kThreads, 0);
  for (int job = 0; job < 3000; ++job) {
    const int wanted = job % 2 == 0 ? 1 + job / 2 % kThreads : kThreads + 3;
    pool.Run([&](int t) { runs[static_cast<size_t>(t)].fetch_add(1); }, wanted);
    for (int t = 0; t < std::min(wanted, kThreads); ++t) ++expected[static_cast<size_t>(t)];
    for (int t = 0; t < kThreads; ++t) {
      ASSERT_EQ(runs[static_cast<size_t>(t)], expected[static_cast<size_t>(t)])
          << "thread " << t << " after job " << job << " on " << wanted;
    }
  }
}

TEST(WorkerPoolTest, TheCallersFailureComesAfterTheHelpersFinish) {
  WorkerPool pool(2);
  std::atomic<bool> helperDone{false};
  EXPECT_THROW(pool.Run([&](int t) {
    if (t == 0) throw std::runtime_error("caller");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    helperDone = true;
  }),
               std::runtime_error);
  EXPECT_TRUE(helperDone);
  std::atomic<int> runs{0};
  pool.Run([&](int) { ++runs; });
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace sorvel
