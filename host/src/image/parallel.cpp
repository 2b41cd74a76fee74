/*
 * Spreads indexed calls over helper threads and the calling one, which share an atomic counter and
 * take the next index whenever they are free, so uneven calls balance out. touched_buffer uses it
 * to write one byte in every 4096 of a new buffer.
 */
#include "image/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace pemra::image {

void parallel_for(std::size_t count, const std::function<void(std::size_t)>& work) {
  const std::size_t threads =
      std::min<std::size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
  std::atomic<std::size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  const auto run = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) {
      try {
        work(i);
      } catch (...) {
        std::lock_guard lock(failure_mutex);
        if (!failure) failure = std::current_exception();
        // Later fetch_adds then return count or more, which ends every thread's loop.
        next = count;
      }
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(threads > 0 ? threads - 1 : 0);
  try {
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(run);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones there are (this one at least) do all the work.
  }
  // Catches whatever work throws, so the joins below are reached.
  run();
  for (auto& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

std::unique_ptr<std::uint8_t[]> touched_buffer(std::size_t size) {
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[size]);
  constexpr std::size_t kPage = 4096;
  constexpr std::size_t kSpan = 512 * kPage;
  std::uint8_t* data = buffer.get();
  // Rounded up to spans of 2 MiB: 5 MiB make three, the last one half full.
  parallel_for((size + kSpan - 1) / kSpan, [data, size](std::size_t span) {
    const std::size_t end = std::min(size, (span + 1) * kSpan);
    for (std::size_t at = span * kSpan; at < end; at += kPage) data[at] = 0;
  });
  return buffer;
}

}  // namespace pemra::image
