// A fixed set of worker threads for commands that do I/O, so that neither the GTK main loop nor the
// harness's reader ever waits on a command.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pemra {

class WorkerPool {
 public:
  // `threads` == 0 means one per processor core.
  explicit WorkerPool(std::size_t threads = 0);
  ~WorkerPool();  // finishes the queued jobs, then joins
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Hands `job` to the worker that went idle last, else queues it for the first one done.
  void post(std::function<void()> job);
  // Hands `job` to an idle worker and answers true; with every worker busy it answers false and
  // leaves `job` as it was.
  bool post_to_idle(std::function<void()>& job);
  std::size_t size() const { return threads_.size(); }

 private:
  // An idle worker waits on its own condition for a job handed to it.
  struct Idle {
    std::condition_variable cv;
    std::function<void()> job;
    bool handed = false;
  };
  void run(Idle& self);
  // Under `lock`, with a worker idle: gives `job` to the last one to go idle and wakes it.
  void hand_to_idle(std::unique_lock<std::mutex>& lock, std::function<void()>& job);
  std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
  // The idle workers, the last one to go idle on top: commands sent one after another (a page
  // reading its feed) run on the same thread, whose core still holds the database's pages and
  // statements, where waking the longest idle one ran each on a cold core.
  std::vector<Idle*> idle_;
  // Each worker's own slot, kept until every worker has been joined: a notify that follows a
  // hand-off (or the stop) may reach a worker that has already taken its job and returned.
  std::vector<std::unique_ptr<Idle>> slots_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace pemra
