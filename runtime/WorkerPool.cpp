// SPDX-License-Identifier: MIT
#include "runtime/WorkerPool.h"

#include <algorithm>
#include <exception>

#if defined(__linux__)
#include <sched.h>
#endif

namespace sorvel {
namespace {

// Polls before sleeping: the renderer hands the helpers a job every few tens of microseconds, and
// a sleeping thread takes about as long to wake, on a virtual machine longer. Waits of up to this
// many polls (some tens of microseconds) end without a system call on either side.
constexpr int kPolls = 2000;

inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

template <class Done>
bool PollFor(const Done& done) {
  for (int k = 0; k < kPolls; ++k) {
    if (done()) return true;
    Relax();
  }
  return done();
}

}  // namespace

int ThreadCount(int requested) {
  if (requested > 0) return requested;
  return std::clamp(UsableCores(), 1, 16);
}

// The cores this process may run on: fewer than the machine has under taskset, a container's
// cpuset or a batch scheduler, where a thread per core of the machine would only take turns
// (and the helpers' polling would steal the turns of those doing the work).
int UsableCores() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
  return static_cast<int>(std::thread::hardware_concurrency());
}

WorkerPool::WorkerPool(int threads) {
  for (int t = 1; t < threads; ++t) helpers_.emplace_back([this, t] { Serve(t); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_.store(true, std::memory_order_release);
  }
  wake_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void WorkerPool::Run(const std::function<void(int)>& job, int threads) {
  const int helpers = std::min(static_cast<int>(helpers_.size()), static_cast<int>(kEngagedMask));
  const int engaged = std::clamp(threads - 1, 0, helpers);
  if (engaged == 0) return job(0);
  {
    std::lock_guard lock(mutex_);
    job_ = &job;
    running_.store(engaged, std::memory_order_relaxed);
    // Publishes job_ and running_ to a helper that polls without the lock, with the count of
    // helpers engaged in the same word: a helper left out may still be waking for an earlier job
    // when this one starts, and must read both of the same job.
    const uint64_t generation = (state_.load(std::memory_order_relaxed) >> kEngagedBits) + 1;
    state_.store(generation << kEngagedBits | static_cast<uint64_t>(engaged),
                 std::memory_order_release);
  }
  wake_.notify_all();
  // The helpers use the job until they are done: wait for them even when the caller's part
  // throws, then pass that on.
  std::exception_ptr failure;
  try {
    job(0);
  } catch (...) {
    failure = std::current_exception();
  }
  const auto helpersDone = [this] { return running_.load(std::memory_order_acquire) == 0; };
  if (!PollFor(helpersDone)) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, helpersDone);
  }
  job_ = nullptr;
  if (failure) std::rethrow_exception(failure);
}

void WorkerPool::Serve(int thread) {
  uint64_t seen = 0;
  for (;;) {
    const auto woken = [&] {
      return stopping_.load(std::memory_order_acquire) ||
             state_.load(std::memory_order_acquire) >> kEngagedBits != seen;
    };
    if (!PollFor(woken)) {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, woken);
    }
    if (stopping_.load(std::memory_order_acquire)) return;
    const uint64_t state = state_.load(std::memory_order_acquire);
    seen = state >> kEngagedBits;
    // A helper engaged in a job is waited for, so the job in hand is this state's.
    if (static_cast<uint64_t>(thread) > (state & kEngagedMask)) continue;
    (*job_)(thread);
    if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      // Under the lock, so that the notice cannot fall between the caller's check and its sleep.
      std::lock_guard lock(mutex_);
      finished_.notify_one();
    }
  }
}

}  // namespace sorvel
