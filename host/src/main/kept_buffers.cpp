#include "main/kept_buffers.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "main/wipe.h"

namespace pemra::kept_buffers {
namespace {

struct Kept {
  std::mutex mutex;
  std::vector<Bytes> buffers;
  std::size_t bytes = 0;
};

Kept& kept() {
  static Kept* k = new Kept();  // never destroyed: worker threads may give back during exit
  return *k;
}

// An empty buffer of at least `capacity`: the smallest kept one that holds it, so that a large one
// stays for a large request, else a new one.
Bytes with_capacity(std::size_t capacity) {
  Bytes out;
  if (capacity >= kKeptFrom) {
    Kept& k = kept();
    std::lock_guard lock(k.mutex);
    auto best = k.buffers.end();
    for (auto it = k.buffers.begin(); it != k.buffers.end(); ++it) {
      if (it->capacity() >= capacity &&
          (best == k.buffers.end() || it->capacity() < best->capacity()))
        best = it;
    }
    if (best != k.buffers.end()) {
      out = std::move(*best);
      k.buffers.erase(best);
      k.bytes -= out.capacity();
    }
  }
  if (out.capacity() < capacity) out.reserve(capacity);
  return out;
}

}  // namespace

Bytes take(std::size_t size) {
  Bytes out = with_capacity(size);
  out.resize(size);
  return out;
}

Bytes room(std::size_t capacity) {
  return with_capacity(capacity);
}

void give(Bytes&& buffer) {
  Bytes held = std::move(buffer);
  const std::size_t capacity = held.capacity();
  if (capacity < kKeptFrom || capacity > kKeptBytes) return;
  wipe(held);
  held.clear();
  Kept& k = kept();
  std::lock_guard lock(k.mutex);
  // Room for this one: the smallest kept ones make way when it is larger than they are.
  while (!k.buffers.empty() &&
         (k.buffers.size() >= kKeptCount || k.bytes + capacity > kKeptBytes)) {
    auto smallest = std::min_element(
        k.buffers.begin(), k.buffers.end(),
        [](const Bytes& a, const Bytes& b) { return a.capacity() < b.capacity(); });
    if (smallest->capacity() >= capacity) return;  // `held` is freed: the kept ones are larger
    k.bytes -= smallest->capacity();
    k.buffers.erase(smallest);
  }
  k.bytes += capacity;
  k.buffers.push_back(std::move(held));
}

std::size_t kept_bytes() {
  Kept& k = kept();
  std::lock_guard lock(k.mutex);
  return k.bytes;
}

}  // namespace pemra::kept_buffers
