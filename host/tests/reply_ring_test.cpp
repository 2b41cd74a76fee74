#include "main/reply_ring.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace pemra {
namespace {

std::vector<std::uint8_t> filled(std::size_t size, std::uint8_t value) {
  return std::vector<std::uint8_t>(size, value);
}

// The page's side: the handed-out file mapped as the module maps it.
struct PageMapping {
  explicit PageMapping(const ReplyRing::Handout& h) : size(h.capacity) {
    void* p = mmap(nullptr, size, PROT_READ, MAP_SHARED, h.fd, 0);
    EXPECT_NE(p, MAP_FAILED);
    data = p == MAP_FAILED ? nullptr : static_cast<const std::uint8_t*>(p);
  }
  ~PageMapping() {
    if (data != nullptr) munmap(const_cast<std::uint8_t*>(data), size);
  }
  std::vector<std::uint8_t> at(const ReplyRing::Region& r) const {
    return {data + r.offset, data + r.offset + r.size};
  }
  std::size_t size;
  const std::uint8_t* data = nullptr;
};

TEST(ReplyRing, RegionsAreWrittenInOrderAndTheirRoomComesBackOnlyWhenTaken) {
  ReplyRing ring(100);
  const auto h = ring.hand_out();
  ASSERT_GE(h.fd, 0);
  PageMapping page(h);
  const auto a = ring.write(h.generation, filled(40, 1));
  const auto b = ring.write(h.generation, filled(40, 2));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->seq + 1, b->seq);
  EXPECT_EQ(page.at(*a), filled(40, 1));
  EXPECT_EQ(page.at(*b), filled(40, 2));
  // 20 left at the end, nothing before the oldest: no room for 30.
  EXPECT_FALSE(ring.write(h.generation, filled(30, 3)));
  ring.taken(h.generation, a->seq);
  // The start is free again; the region wraps to it and leaves b as it was.
  const auto c = ring.write(h.generation, filled(30, 3));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->offset, 0u);
  EXPECT_EQ(page.at(*b), filled(40, 2));
  // Wrapped: only the 10 between c and b are free.
  EXPECT_FALSE(ring.write(h.generation, filled(11, 4)));
  const auto d = ring.write(h.generation, filled(10, 4));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->offset, 30u);
  ring.taken(h.generation, d->seq);
  EXPECT_EQ(ring.regions_out(), 0u);
  const auto whole = ring.write(h.generation, filled(100, 5));
  ASSERT_TRUE(whole);
  EXPECT_FALSE(ring.write(h.generation, filled(1, 6)));
  close(h.fd);
}

TEST(ReplyRing, ANewHandOutFreesEverythingAndRefusesTheOldGeneration) {
  ReplyRing ring(64);
  const auto first = ring.hand_out();
  ASSERT_TRUE(ring.write(first.generation, filled(64, 1)));
  const auto second = ring.hand_out();
  EXPECT_GT(second.generation, first.generation);
  EXPECT_EQ(ring.regions_out(), 0u);
  EXPECT_FALSE(ring.write(first.generation, filled(8, 2)));
  const auto r = ring.write(second.generation, filled(8, 2));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->seq, 1u);
  ring.taken(first.generation, 1);  // a word from the old document frees nothing
  EXPECT_EQ(ring.regions_out(), 1u);
  // Empty rows and rows larger than the ring are not written.
  EXPECT_FALSE(ring.write(second.generation, {}));
  EXPECT_FALSE(ring.write(second.generation, filled(65, 3)));
  close(first.fd);
  close(second.fd);
}

TEST(ReplyRing, ThePagesCopyCannotWriteResizeOrMapTheFileWritable) {
  ReplyRing ring(4096);
  const auto h = ring.hand_out();
  ASSERT_GE(h.fd, 0);
  EXPECT_EQ(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, h.fd, 0), MAP_FAILED);
  EXPECT_NE(ftruncate(h.fd, 0), 0);
  EXPECT_NE(ftruncate(h.fd, 8192), 0);
  const char byte = 1;
  EXPECT_NE(pwrite(h.fd, &byte, 1, 0), 1);
  void* ro = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, h.fd, 0);
  ASSERT_NE(ro, MAP_FAILED);
  EXPECT_NE(mprotect(ro, 4096, PROT_READ | PROT_WRITE), 0);
  munmap(ro, 4096);
  // The host's own mapping still writes.
  EXPECT_TRUE(ring.write(h.generation, filled(16, 7)));
  close(h.fd);
}

TEST(ReplyRing, NothingIsWrittenBeforeTheFirstHandOut) {
  ReplyRing ring(64);
  EXPECT_FALSE(ring.write(ring.generation(), filled(8, 1)));
}

}  // namespace
}  // namespace pemra
