// SPDX-License-Identifier: MIT
#include "WorkerPool.h"

#include <exception>

namespace sorvel {

WorkerPool::WorkerPool(int threads) {
  for (int t = 1; t < threads; ++t) helpers_.emplace_back([this, t] { Serve(t); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void WorkerPool::Run(const std::function<void(int)>& job) {
  if (helpers_.empty()) return job(0);
  {
    std::lock_guard lock(mutex_);
    job_ = &job;
    running_ = static_cast<int>(helpers_.size());
    ++generation_;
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
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [this] { return running_ == 0; });
  job_ = nullptr;
  if (failure) std::rethrow_exception(failure);
}

void WorkerPool::Serve(int thread) {
  uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    seen = generation_;
    const std::function<void(int)>& job = *job_;
    lock.unlock();
    job(thread);
    lock.lock();
    if (--running_ == 0) finished_.notify_one();
  }
}

}  // namespace sorvel
