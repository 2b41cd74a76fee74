#include "main/shared_reply_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pemra {
namespace {

ino_t inode(int fd) {
  struct stat st {};
  EXPECT_EQ(fstat(fd, &st), 0);
  return st.st_ino;
}

// The first `size` bytes of the file, as the page's module reads them.
Bytes read_start(int fd, std::size_t size) {
  Bytes out(size);
  EXPECT_EQ(pread(fd, out.data(), size, 0), static_cast<ssize_t>(size));
  return out;
}

Bytes filled(std::size_t size, std::uint8_t value) {
  return Bytes(size, value);
}

TEST(SharedReplyFiles, AFileIsWrittenAgainOnlyOnceThePageHasReturnedIt) {
  SharedReplyFiles files;
  const auto a = files.fill(filled(300'000, 1), 1);
  ASSERT_GE(a.fd, 0);
  files.lend("a", a);
  // Still out: the next reply gets a file of its own.
  const auto b = files.fill(filled(200'000, 2), 1);
  ASSERT_GE(b.fd, 0);
  EXPECT_NE(inode(b.fd), inode(a.fd));
  files.lend("b", b);
  const ino_t first = inode(a.fd);
  files.returned("a", 1);
  files.returned("a", 1);  // a second word for the same token changes nothing
  EXPECT_EQ(files.free_count(), 1u);
  EXPECT_EQ(files.lent_count(), 1u);
  // A smaller reply in the returned file: its start is the new reply, whatever lies past it.
  const auto c = files.fill(filled(100'000, 3), 1);
  ASSERT_GE(c.fd, 0);
  EXPECT_EQ(inode(c.fd), first);
  EXPECT_EQ(read_start(c.fd, 100'000), filled(100'000, 3));
  EXPECT_EQ(files.free_count(), 0u);
  files.lend("c", c);
}

TEST(SharedReplyFiles, AFileNeverCarriesAReplyIntoANewerPageLoad) {
  SharedReplyFiles files;
  const auto a = files.fill(filled(300'000, 1), 1);
  const auto b = files.fill(filled(300'000, 2), 1);
  ASSERT_GE(a.fd, 0);
  ASSERT_GE(b.fd, 0);
  const ino_t old_a = inode(a.fd);
  const ino_t old_b = inode(b.fd);
  files.lend("a", a);
  files.lend("b", b);
  files.returned("a", 1);  // free for load 1
  EXPECT_EQ(files.free_count(), 1u);
  // Load 2 is current: neither the free file nor the one still out is written for it.
  const auto c = files.fill(filled(300'000, 3), 2);
  ASSERT_GE(c.fd, 0);
  EXPECT_NE(inode(c.fd), old_a);
  EXPECT_NE(inode(c.fd), old_b);
  EXPECT_EQ(files.free_count(), 0u);
  EXPECT_EQ(files.lent_count(), 0u);
  files.returned("b", 2);  // closed with its load: nothing comes back
  EXPECT_EQ(files.free_count(), 0u);
  files.lend("c", c);
}

}  // namespace
}  // namespace pemra
