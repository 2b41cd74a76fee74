#include "main/kept_buffers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace pemra {
namespace {

Bytes filled(std::size_t size, std::uint8_t value) {
  Bytes b;
  b.reserve(size);  // capacity exactly `size`, so that the pool can tell it from any other
  b.assign(size, value);
  return b;
}

bool all_zero(const Bytes& b) {
  return std::all_of(b.begin(), b.end(), [](std::uint8_t v) { return v == 0; });
}

TEST(KeptBuffers, AKeptBufferComesBackZeroedAtTheSizeAsked) {
  struct Case {
    std::size_t given;
    std::size_t taken;
  };
  const std::size_t base = kept_buffers::kKeptFrom + 4321;
  for (const Case c : {Case{base, base}, Case{base + 7, base + 2}, Case{base + 9, 16}}) {
    SCOPED_TRACE(c.taken);
    Bytes held = filled(c.given, 0xAB);
    const std::uint8_t* memory = held.data();
    kept_buffers::give(std::move(held));
    const Bytes again = kept_buffers::take(c.taken);
    EXPECT_EQ(again.size(), c.taken);
    EXPECT_TRUE(all_zero(again));
    // A request below the kept size goes to malloc; one within it reuses the kept memory.
    if (c.taken >= kept_buffers::kKeptFrom) EXPECT_EQ(again.data(), memory);
  }
}

TEST(KeptBuffers, KeepsOnlyLargeBuffersAndNeverMoreThanItsLimit) {
  const std::size_t before = kept_buffers::kept_bytes();
  kept_buffers::give(filled(kept_buffers::kKeptFrom - 1, 1));
  kept_buffers::give(filled(kept_buffers::kKeptBytes + 1, 1));
  EXPECT_EQ(kept_buffers::kept_bytes(), before);

  std::vector<Bytes> many;
  for (std::size_t i = 0; i < kept_buffers::kKeptCount + 3; ++i)
    many.push_back(filled((std::size_t{12} << 20) + i, 1));
  for (Bytes& b : many) kept_buffers::give(std::move(b));
  EXPECT_LE(kept_buffers::kept_bytes(), kept_buffers::kKeptBytes);
  // The largest were kept: a request for the largest size is served from the pool.
  const std::size_t largest = (std::size_t{12} << 20) + kept_buffers::kKeptCount + 2;
  EXPECT_GE(kept_buffers::take(largest).capacity(), largest);
  EXPECT_LE(kept_buffers::kept_bytes(), kept_buffers::kKeptBytes);
}

}  // namespace
}  // namespace pemra
