#include "main/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace pemra {
namespace fs = std::filesystem;

namespace {

std::string errno_text(int err) {
  return std::strerror(err);
}

// The process's file-creation mask, read without changing it.
mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::strtol(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size, int* err) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      *err = errno;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void sync_dir(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

std::optional<std::string> write_file_atomic(const fs::path& target, const std::uint8_t* data,
                                             std::size_t size, const AtomicWriteOptions& options) {
  const std::string where = target.string();
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode))
    return "failed to write " + where + ": " + errno_text(EISDIR);
  if (exists && options.create_new) return "failed to write " + where + ": " + errno_text(EEXIST);
  if (!exists && !options.create) return "failed to write " + where + ": " + errno_text(ENOENT);

  const fs::path dir = target.parent_path();
  std::string templ = (dir / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
  const int fd = ::mkstemp(templ.data());
  if (fd < 0) return "failed to write " + where + ": " + errno_text(errno);
  const fs::path temp(templ);
  const auto fail = [&](std::string text) -> std::optional<std::string> {
    ::unlink(temp.c_str());
    return text;
  };

  const mode_t mode =
      exists ? (existing.st_mode & 07777) : options.mode.value_or(0666 & ~current_umask());
  int err = 0;
  if (::fchmod(fd, mode) != 0 || !write_all(fd, data, size, &err) || ::fsync(fd) != 0) {
    if (err == 0) err = errno;
    ::close(fd);
    return fail("failed to write " + where + ": " + errno_text(err));
  }
  if (::close(fd) != 0) return fail("failed to write " + where + ": " + errno_text(errno));

  if (options.before_replace) {
    if (auto abort = options.before_replace(temp))
      return fail("failed to write " + where + ": " + *abort);
  }
  if (options.create_new) {
    // link() never replaces: a file that appeared meanwhile is kept.
    if (::link(temp.c_str(), target.c_str()) != 0)
      return fail("failed to write " + where + ": " + errno_text(errno));
    ::unlink(temp.c_str());
  } else if (::rename(temp.c_str(), target.c_str()) != 0) {
    return fail("failed to write " + where + ": " + errno_text(errno));
  }
  sync_dir(dir);
  return std::nullopt;
}

std::optional<std::string> append_file(const fs::path& target, const std::uint8_t* data,
                                       std::size_t size, std::optional<mode_t> mode) {
  const int fd =
      ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, mode.value_or(0666));
  if (fd < 0) return "failed to write " + target.string() + ": " + errno_text(errno);
  int err = 0;
  const bool ok = write_all(fd, data, size, &err) && ::fsync(fd) == 0;
  if (!ok && err == 0) err = errno;
  ::close(fd);
  if (!ok) return "failed to write " + target.string() + ": " + errno_text(err);
  return std::nullopt;
}

}  // namespace pemra
