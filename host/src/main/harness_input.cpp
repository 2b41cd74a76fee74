#include "main/harness_input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "main/wipe.h"

namespace pemra::harness {
namespace {

// What one read may take: more than most requests, so that several come in one read.
constexpr std::size_t kRoom = std::size_t{64} << 10;
// A buffer grown past this for a large request is let go once that request is handed out, and the
// reading goes on in one of kRoom; up to it the buffer stays as it is for the next large one.
constexpr std::size_t kKeptRoom = std::size_t{1} << 20;

}  // namespace

RequestReader::RequestReader(int fd) : fd_(fd), buffer_(kRoom) {}

RequestReader::~RequestReader() {
  wipe(buffer_);
}

bool RequestReader::hold(std::size_t want) {
  while (end_ - start_ < want) {
    if (buffer_.size() - start_ < want) {
      // What is held moves to the front (the place it leaves is wiped), and the buffer grows to
      // a request larger than it.
      const std::size_t held = end_ - start_;
      std::memmove(buffer_.data(), buffer_.data() + start_, held);
      wipe(buffer_.data() + held, end_ - held);
      start_ = 0;
      end_ = held;
      if (buffer_.size() < want) buffer_.resize(want);
    }
    const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (n == 0) return false;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    end_ += static_cast<std::size_t>(n);
  }
  return true;
}

void RequestReader::done() {
  wipe(buffer_.data() + start_, given_);
  start_ += given_;
  given_ = 0;
  if (start_ == end_) {
    start_ = end_ = 0;
    if (buffer_.size() > kKeptRoom) Bytes(kRoom).swap(buffer_);
  }
}

RequestReader::Next RequestReader::next(std::span<const std::uint8_t>* payload) {
  done();
  if (!hold(4)) return Next::End;
  const std::size_t size = get_u32(buffer_.data() + start_);
  if (!hold(4 + size)) return Next::Cut;
  *payload = std::span<const std::uint8_t>(buffer_.data() + start_ + 4, size);
  given_ = 4 + size;
  return Next::Frame;
}

}  // namespace pemra::harness
