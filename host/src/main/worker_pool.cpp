#include "main/worker_pool.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "main/log.h"
#include "sqlite/utf8.h"

namespace pemra {

WorkerPool::WorkerPool(std::size_t threads) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  slots_.reserve(threads);
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    Idle* self = slots_.emplace_back(std::make_unique<Idle>()).get();
    threads_.emplace_back([this, self] { run(*self); });
  }
}

WorkerPool::~WorkerPool() {
  std::vector<Idle*> idle;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    idle = idle_;
  }
  for (Idle* worker : idle) worker->cv.notify_one();
  for (auto& t : threads_) t.join();
}

void WorkerPool::post(std::function<void()> job) {
  std::unique_lock lock(mutex_);
  if (idle_.empty()) {
    jobs_.push_back(std::move(job));
    return;
  }
  hand_to_idle(lock, job);
}

bool WorkerPool::post_to_idle(std::function<void()>& job) {
  std::unique_lock lock(mutex_);
  if (idle_.empty()) return false;
  hand_to_idle(lock, job);
  return true;
}

void WorkerPool::hand_to_idle(std::unique_lock<std::mutex>& lock, std::function<void()>& job) {
  Idle* worker = idle_.back();
  idle_.pop_back();
  worker->job = std::move(job);
  worker->handed = true;
  lock.unlock();
  worker->cv.notify_one();
}

void WorkerPool::run(Idle& self) {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      if (!jobs_.empty()) {
        job = std::move(jobs_.front());
        jobs_.pop_front();
      } else if (stopping_) {
        return;  // the queue is done with; no job can be handed to a worker not idle
      } else {
        idle_.push_back(&self);
        self.cv.wait(lock, [&] { return self.handed || stopping_; });
        if (!self.handed) {
          // Stopping: out of the idle list first, so that no job is handed to a worker gone.
          std::erase(idle_, &self);
          if (jobs_.empty()) return;
          continue;
        }
        job = std::move(self.job);
        self.job = nullptr;
        self.handed = false;
      }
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
