#include "main/dir_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "main/path_scope.h"

namespace pemra {
namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinkHops = 40;

std::string failure(std::string_view action, const fs::path& path, int err) {
  return std::string(action) + " " + path.string() + ": " + std::strerror(err);
}

// The path the kernel reports for an open descriptor: what the descriptor is, not what a name
// pointed to when it was looked up.
std::optional<fs::path> descriptor_path(int fd) {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  if (ec || !p.is_absolute()) return std::nullopt;
  return p;
}

// The folder for creating, renaming and syncing in; a folder that may only be searched is still
// usable for everything but the final flush.
int open_folder(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

}  // namespace

DirEntry::~DirEntry() {
  if (dir_fd_ >= 0) ::close(dir_fd_);
}

DirEntry::DirEntry(DirEntry&& other) noexcept
    : dir_fd_(std::exchange(other.dir_fd_, -1)),
      name_(std::move(other.name_)),
      real_(std::move(other.real_)) {}

DirEntry& DirEntry::operator=(DirEntry&& other) noexcept {
  if (this != &other) {
    if (dir_fd_ >= 0) ::close(dir_fd_);
    dir_fd_ = std::exchange(other.dir_fd_, -1);
    name_ = std::move(other.name_);
    real_ = std::move(other.real_);
  }
  return *this;
}

std::optional<std::string> open_dir_entry(const fs::path& path, const RealPathCheck& check,
                                          bool follow_final, std::string_view action,
                                          DirEntry* out) {
  fs::path current = normal_absolute(path);
  for (int hop = 0;; ++hop) {
    if (hop > kMaxLinkHops) return failure(action, path, ELOOP);
    const std::string name = current.filename().string();
    if (name.empty() || name == "." || name == "..") return failure(action, path, EISDIR);
    DirEntry entry;
    entry.dir_fd_ = open_folder(current.parent_path());
    if (entry.dir_fd_ < 0) return failure(action, path, errno);
    const auto folder = descriptor_path(entry.dir_fd_);
    if (!folder) return failure(action, path, ENOENT);
    entry.name_ = name;
    entry.real_ = *folder / name;
    if (check) {
      if (auto refusal = check(entry.real_)) return refusal;
    }
    struct stat st {};
    const bool is_link = ::fstatat(entry.dir_fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISLNK(st.st_mode);
    if (!follow_final || !is_link) {
      *out = std::move(entry);
      return std::nullopt;
    }
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlinkat(entry.dir_fd_, name.c_str(), target.data(), target.size());
    if (n < 0) return failure(action, path, errno);
    // A link that grew between the two calls is a link being swapped: not followed.
    if (static_cast<std::size_t>(n) >= target.size()) return failure(action, path, ELOOP);
    target.resize(static_cast<std::size_t>(n));
    const fs::path next(target);
    current = normal_absolute(next.is_absolute() ? next : *folder / next);
  }
}

int open_entry(const DirEntry& entry, int flags, mode_t mode) {
  return ::openat(entry.dir(), entry.name().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

}  // namespace pemra
