#include "main/worker_pool.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "main/log.h"
#include "sqlite/utf8.h"

namespace pemra {

WorkerPool::WorkerPool(std::size_t threads) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  cv_.notify_one();
}

void WorkerPool::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // A job answers its own errors; whatever still escapes one must not end the process.
    try {
      job();
    } catch (const std::exception& e) {
      log::error(log::kHostTarget,
                 sqlite::to_valid_utf8(std::string("a worker's job failed: ") + e.what()));
    } catch (...) {
      log::error(log::kHostTarget, "a worker's job failed");
    }
  }
}

}  // namespace pemra
