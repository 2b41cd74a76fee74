// Running a piece of work on the GTK main thread from a command's worker thread and waiting for
// its result. Once the main loop has stopped, waiting gives up instead of hanging the exit.
#pragma once

#include <glib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace pemra {

// Set when the main loop has ended; work that is still waiting then fails.
inline std::atomic<bool>& main_loop_stopped() {
  static std::atomic<bool> stopped{false};
  return stopped;
}

// Runs `work` on the main thread; `work` receives a function to call with the result exactly once,
// possibly later (a dialog answers when the user closes it). nullopt when the main loop stopped.
template <typename T>
std::optional<T> on_main_thread_async(std::function<void(std::function<void(T)>)> work) {
  struct Job {
    std::function<void(std::function<void(T)>)> work;
    std::shared_ptr<std::promise<T>> promise = std::make_shared<std::promise<T>>();
  };
  auto* job = new Job{std::move(work)};
  std::future<T> result = job->promise->get_future();
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        auto* j = static_cast<Job*>(data);
        auto promise = j->promise;
        auto done = std::make_shared<std::atomic<bool>>(false);
        j->work([promise, done](T value) {
          if (!done->exchange(true)) promise->set_value(std::move(value));
        });
        return G_SOURCE_REMOVE;
      },
      job, +[](gpointer data) { delete static_cast<Job*>(data); });
  while (result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    if (main_loop_stopped()) return std::nullopt;
  }
  return result.get();
}

// Runs `work` on the main thread and returns its value.
template <typename T>
std::optional<T> on_main_thread(std::function<T()> work) {
  return on_main_thread_async<T>(
      [work = std::move(work)](std::function<void(T)> done) { done(work()); });
}

}  // namespace pemra
