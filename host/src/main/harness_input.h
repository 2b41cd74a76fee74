// The harness's request stream cut into frames (a 4-byte little-endian length, then that many
// bytes; harness.h). One read takes whatever the stream holds, a whole request and often several:
// reading each request's length and then its payload cost two reads a command.
//
// One thread at a time reads; a reader handing the reading on to another thread hands this on
// with it (through a lock, so the next reader sees what the last one left).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "main/command.h"

namespace pemra::harness {

// A frame's 4-byte little-endian length (or a head's, inside the payload).
inline std::uint32_t get_u32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

class RequestReader {
 public:
  explicit RequestReader(int fd);
  ~RequestReader();  // wipes what it holds
  RequestReader(const RequestReader&) = delete;
  RequestReader& operator=(const RequestReader&) = delete;

  enum class Next { Frame, End, Cut };
  // The next frame's payload into `payload`, valid until `done` or the next call. End: the input
  // ended (or failed) before a frame's length was complete; Cut: it ended inside a frame.
  Next next(std::span<const std::uint8_t>* payload);
  // Done with the payload handed out last: its bytes are wiped (a body may be a password, as in
  // the web view).
  void done();
  // Whether what was read holds more than the frames handed out so far (a request already behind
  // the last one).
  bool holds_more() const { return end_ > start_ + given_; }

 private:
  // Whether the buffer holds `want` bytes from `start_`, reading until it does; false when the
  // input ends (or fails) first.
  bool hold(std::size_t want);

  int fd_;
  Bytes buffer_;
  std::size_t start_ = 0;  // the first byte not handed out yet
  std::size_t end_ = 0;    // the end of what was read
  std::size_t given_ = 0;  // the size of the frame handed out last, from start_
};

}  // namespace pemra::harness
