// SPDX-License-Identifier: MIT
#pragma once
// Helper threads started once and kept for the life of a renderer, so
// that a block costs no thread start (a few tens of microseconds each, per block, add up for
// short renders made of many blocks).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sorvel {

// Threads for a render, the caller's included: `requested` when above 0, else one per core (the
// cores this process may run on, 1 to 16).
int ThreadCount(int requested);

// The cores this process may run on (its affinity mask), or the machine's where that is unknown.
int UsableCores();

class WorkerPool {
 public:
  // `threads` threads in all, the caller of Run included (at least 1).
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Size() const { return static_cast<int>(helpers_.size()) + 1; }

  // Runs job(t) on every thread t = 0 .. Size() - 1 at once, t = 0 on the caller, and returns
  // when all have returned, rethrowing what the caller's part threw. Only the caller's part may
  // throw.
  void Run(const std::function<void(int)>& job) { Run(job, Size()); }
  // The same on threads t = 0 .. min(threads, Size()) - 1 alone: a job of few parts then waits
  // for no more threads than it can use.
  void Run(const std::function<void(int)>& job, int threads);

 private:
  void Serve(int thread);

  // Changed under the mutex, and read either under it or by polling.
  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  const std::function<void(int)>* job_ = nullptr;
  // The count of jobs, so that each helper runs each job once, and below it the number of helpers
  // engaged in the current one: helpers 1 .. engaged take part.
  static constexpr int kEngagedBits = 16;
  static constexpr uint64_t kEngagedMask = (uint64_t{1} << kEngagedBits) - 1;
  std::atomic<uint64_t> state_{0};
  std::atomic<int> running_{0};  // engaged helpers still in the current job
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> helpers_;
};

}  // namespace sorvel
