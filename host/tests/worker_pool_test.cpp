#include "main/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace pemra {
namespace {

// Every job runs before the pool is gone: those queued while every worker was busy, and those the
// jobs post themselves (as a command's continuation does), also while the pool is stopping.
TEST(WorkerPool, FinishesQueuedJobsAndTheJobsTheyPostBeforeItIsDestroyed) {
  std::atomic<int> ran{0};
  {
    WorkerPool pool(2);
    for (int i = 0; i < 200; ++i) {
      pool.post([&pool, &ran] {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        pool.post([&ran] { ++ran; });
        ++ran;
      });
    }
  }
  EXPECT_EQ(ran.load(), 400);
}

// Jobs run side by side, one per worker: each of these waits until all of them have started.
TEST(WorkerPool, RunsAsManyJobsAtOnceAsItHasWorkers) {
  constexpr int kWorkers = 4;
  std::mutex mutex;
  std::condition_variable all_started;
  int started = 0;
  std::atomic<int> met{0};
  {
    WorkerPool pool(kWorkers);
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < kWorkers; ++i) {
        pool.post([&] {
          std::unique_lock lock(mutex);
          const int want = (started / kWorkers + 1) * kWorkers;
          ++started;
          all_started.notify_all();
          if (all_started.wait_for(lock, std::chrono::seconds(10), [&] { return started >= want; }))
            ++met;
        });
      }
    }
  }
  EXPECT_EQ(met.load(), 3 * kWorkers);
}

// A job offered to idle workers only runs on one; with every worker busy it is refused and left
// whole for the caller, who runs it elsewhere.
TEST(WorkerPool, HandsAJobOnOnlyToAnIdleWorker) {
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  int busy = 0;
  std::atomic<int> ran{0};
  {
    WorkerPool pool(1);
    std::function<void()> job = [&] {
      std::unique_lock lock(mutex);
      ++busy;
      changed.notify_all();
      changed.wait(lock, [&] { return release; });
    };
    // The worker may not have gone idle yet: offered until it takes the job.
    while (!pool.post_to_idle(job)) std::this_thread::yield();
    {
      std::unique_lock lock(mutex);
      ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return busy == 1; }));
    }
    std::function<void()> refused = [&ran] { ++ran; };
    EXPECT_FALSE(pool.post_to_idle(refused));
    ASSERT_TRUE(refused);
    refused();
    EXPECT_EQ(ran.load(), 1);
    {
      std::lock_guard lock(mutex);
      release = true;
    }
    changed.notify_all();
  }
  EXPECT_EQ(busy, 1);
}

}  // namespace
}  // namespace pemra
