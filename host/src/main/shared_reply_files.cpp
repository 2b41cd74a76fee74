#include "main/shared_reply_files.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pemra {
namespace {

// A page takes each reply as soon as its command answers, so two files cover one being read
// while the next is written; a larger file is not kept (the first write of one that size would
// cost no more than a new file's).
constexpr std::size_t kMostFree = 2;
constexpr std::size_t kMostKeptCapacity = std::size_t{16} << 20;
// Replies the page may hold untaken (its module's limit); beyond it a file is not tracked and
// simply goes when the page closes its copy.
constexpr std::size_t kMostLent = 16;

bool write_at_start(int fd, const Bytes& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

SharedReplyFiles::~SharedReplyFiles() {
  for (const File& f : free_) close(f.fd);
  for (const auto& [token, f] : lent_) close(f.fd);
}

void SharedReplyFiles::drop_before(std::uint64_t load) {
  std::erase_if(free_, [load](const File& f) {
    if (f.load >= load) return false;
    close(f.fd);
    return true;
  });
  std::erase_if(lent_, [load](const auto& entry) {
    if (entry.second.load >= load) return false;
    close(entry.second.fd);
    return true;
  });
}

SharedReplyFiles::File SharedReplyFiles::fill(const Bytes& data, std::uint64_t load) {
  File file;
  {
    std::lock_guard lock(mutex_);
    drop_before(load);
    // The smallest that holds the reply, else the largest (grown by the write).
    const auto fits = [&](const File& f) { return f.capacity >= data.size(); };
    const auto better = [&](const File& a, const File& b) {
      if (fits(a) != fits(b)) return fits(a);
      return fits(a) ? a.capacity < b.capacity : a.capacity > b.capacity;
    };
    auto best = free_.end();
    for (auto it = free_.begin(); it != free_.end(); ++it) {
      if (it->load == load && (best == free_.end() || better(*it, *best))) best = it;
    }
    if (best != free_.end()) {
      file = *best;
      free_.erase(best);
    }
  }
  if (file.fd < 0) {
    file.fd = memfd_create("pemra-reply", MFD_CLOEXEC);
    if (file.fd < 0) return {};
    file.load = load;
  }
  if (!write_at_start(file.fd, data)) {
    close(file.fd);
    return {};
  }
  file.capacity = std::max(file.capacity, data.size());
  return file;
}

void SharedReplyFiles::lend(const std::string& token, File file) {
  std::lock_guard lock(mutex_);
  if (lent_.size() >= kMostLent || !lent_.emplace(token, file).second) close(file.fd);
}

void SharedReplyFiles::returned(const std::string& token, std::uint64_t current_load) {
  std::lock_guard lock(mutex_);
  drop_before(current_load);
  auto it = lent_.find(token);
  if (it == lent_.end()) return;
  const File file = it->second;
  lent_.erase(it);
  if (file.load == current_load && file.capacity <= kMostKeptCapacity && free_.size() < kMostFree) {
    free_.push_back(file);
  } else {
    close(file.fd);
  }
}

std::size_t SharedReplyFiles::free_count() {
  std::lock_guard lock(mutex_);
  return free_.size();
}

std::size_t SharedReplyFiles::lent_count() {
  std::lock_guard lock(mutex_);
  return lent_.size();
}

}  // namespace pemra
