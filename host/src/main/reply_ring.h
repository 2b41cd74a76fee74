// The mapped memory file the host writes the rows of script-message replies into, for the main
// page's module to read (see shared_bytes.h).
//
// A message's reply travels as text, and WebKit carries a reply of more than 4 KiB out of line,
// through a mapping of its own: a feed page's 12 KB of rows, as base64, cost more than the rest of
// its round trip together. Through the ring the reply is only where the rows are, and the page's
// module copies them out of a mapping it made once.
//
// Regions are handed out in order, each numbered, and stay the page's until it says it has taken
// every region up to its number: only then is their room written again. When the ring has no room
// the reply goes as text, as before. Each hand-out of the file to a page (one per document) starts
// a new generation, for which every older region is free: a document's replies are for it alone.
// The page's copy of the file is sealed against writing, growing and shrinking, so that it can
// neither change what the host wrote nor pull the mapping from under it. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

namespace pemra {

class ReplyRing {
 public:
  explicit ReplyRing(std::size_t capacity);
  ReplyRing(const ReplyRing&) = delete;
  ReplyRing& operator=(const ReplyRing&) = delete;
  ~ReplyRing();

  struct Handout {
    int fd = -1;  // the page's copy, the caller's to send or close; -1 when there is no ring
    std::uint64_t generation = 0;
    std::size_t capacity = 0;
  };
  // A new generation, and a descriptor of the file that maps read-only only.
  Handout hand_out();

  struct Region {
    std::uint64_t seq = 0;
    std::size_t offset = 0;
    std::size_t size = 0;
  };
  // `data` written into free room for `generation`, or nothing (a generation not current, no room).
  std::optional<Region> write(std::uint64_t generation, std::span<const std::uint8_t> data);
  // The page of `generation` took every region up to `seq`: their room is free.
  void taken(std::uint64_t generation, std::uint64_t seq);

  std::uint64_t generation() const { return generation_; }
  std::size_t regions_out() const { return out_.size(); }

 private:
  std::optional<std::size_t> room_for(std::size_t size) const;
  bool map();
  int fd_ = -1;
  std::uint8_t* data_ = nullptr;
  std::size_t capacity_;
  std::uint64_t generation_ = 0;
  std::uint64_t next_seq_ = 1;
  std::deque<Region> out_;  // oldest first
};

}  // namespace pemra
