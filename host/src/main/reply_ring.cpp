#include "main/reply_ring.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace pemra {

ReplyRing::ReplyRing(std::size_t capacity) : capacity_(capacity) {}

ReplyRing::~ReplyRing() {
  if (data_ != nullptr) munmap(data_, capacity_);
  if (fd_ >= 0) close(fd_);
}

// The file and the host's writable mapping, made at the first hand-out: a window whose page never
// asks has none. The seals leave this mapping writable and make every later one read-only.
bool ReplyRing::map() {
  if (data_ != nullptr) return true;
  if (capacity_ == 0) return false;
  const int fd = memfd_create("pemra-reply-ring", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return false;
  void* data = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(capacity_)) == 0)
    data = mmap(nullptr, capacity_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED ||
      fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_FUTURE_WRITE | F_SEAL_SEAL) !=
          0) {
    if (data != MAP_FAILED) munmap(data, capacity_);
    close(fd);
    return false;
  }
  fd_ = fd;
  data_ = static_cast<std::uint8_t*>(data);
  return true;
}

ReplyRing::Handout ReplyRing::hand_out() {
  if (!map()) return {};
  const int fd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return {};
  ++generation_;
  next_seq_ = 1;
  out_.clear();
  return {fd, generation_, capacity_};
}

// Where `size` bytes fit in one piece after the newest region (or from the start, before the
// oldest, once the end has no room).
std::optional<std::size_t> ReplyRing::room_for(std::size_t size) const {
  if (size > capacity_) return std::nullopt;
  if (out_.empty()) return 0;
  const std::size_t oldest = out_.front().offset;
  const std::size_t end = out_.back().offset + out_.back().size;
  if (end > oldest) {
    if (capacity_ - end >= size) return end;
    if (oldest >= size) return 0;
    return std::nullopt;
  }
  // Wrapped: the free room lies between the newest and the oldest.
  if (oldest - end >= size) return end;
  return std::nullopt;
}

std::optional<ReplyRing::Region> ReplyRing::write(std::uint64_t generation,
                                                  std::span<const std::uint8_t> data) {
  if (data_ == nullptr || generation != generation_ || data.empty()) return std::nullopt;
  const std::optional<std::size_t> at = room_for(data.size());
  if (!at) return std::nullopt;
  std::memcpy(data_ + *at, data.data(), data.size());
  Region region{next_seq_++, *at, data.size()};
  out_.push_back(region);
  return region;
}

void ReplyRing::taken(std::uint64_t generation, std::uint64_t seq) {
  if (generation != generation_) return;
  while (!out_.empty() && out_.front().seq <= seq) out_.pop_front();
}

}  // namespace pemra
