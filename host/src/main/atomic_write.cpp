/*
 * Writes files either by replacing them whole or by appending in place. A whole write goes to a
 * temporary file in the target's folder, which is synced and closed before it takes the target's
 * name, so a reader sees the old contents or the new, not a half-written file. Both paths start
 * with open_dir_entry() and then work relative to the folder descriptor it yields. Errors come
 * back as text, and nullopt means success.
 */
#include "main/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

namespace pemra {
namespace fs = std::filesystem;

namespace {

std::string errno_text(int err) {
  return std::strerror(err);
}

// The process's file-creation mask, read without changing it.
mode_t current_umask() {
  // umask() can only report the mask by setting a new one, which would briefly affect files
  // created by other threads, so the value is taken from /proc. It is octal there.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::strtol(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

// write() may store fewer bytes than asked or be interrupted by a signal, so this loops until all
// are written. `*err` is set only on failure.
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

// A new temporary file next to the target, never through a link: "." + name + ".tmp-XXXXXX".
int create_temp(const DirEntry& entry, std::string* temp_name) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "." + entry.name() + ".tmp-";
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    const int fd = ::openat(entry.dir(), name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only a name already in use is worth another try; any other failure returns -1 with its errno
    // for the caller to report.
    if (fd >= 0 || errno != EEXIST) {
      *temp_name = std::move(name);
      return fd;
    }
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

std::optional<std::string> write_file_atomic(const fs::path& target, const std::uint8_t* data,
                                             std::size_t size, const AtomicWriteOptions& options) {
  const std::string where = target.string();
  DirEntry entry;
  if (auto err = open_dir_entry(target, options.check, true, "failed to write", &entry)) return err;
  struct stat existing {};
  const bool exists = ::fstatat(entry.dir(), entry.name().c_str(), &existing, 0) == 0;
  if (exists && S_ISDIR(existing.st_mode))
    return "failed to write " + where + ": " + errno_text(EISDIR);
  if (exists && options.create_new) return "failed to write " + where + ": " + errno_text(EEXIST);
  if (!exists && !options.create) return "failed to write " + where + ": " + errno_text(ENOENT);

  std::string temp_name;
  const int fd = create_temp(entry, &temp_name);
  if (fd < 0) return "failed to write " + where + ": " + errno_text(errno);
  const fs::path temp = entry.real().parent_path() / temp_name;
  // Removes the temporary file on every failure after its creation. The message is an argument, so
  // it is built from errno before unlinkat() can change it.
  const auto fail = [&](std::string text) -> std::optional<std::string> {
    ::unlinkat(entry.dir(), temp_name.c_str(), 0);
    return text;
  };

  // An existing file keeps its permission bits, and `options.mode` counts only for a new one.
  // Without it, a umask of 022 gives 0666 & ~022 = 0644. fchmod() ignores the umask, hence the
  // explicit masking.
  const mode_t mode =
      exists ? (existing.st_mode & 07777) : options.mode.value_or(0666 & ~current_umask());
  int err = 0;
  if (::fchmod(fd, mode) != 0 || !write_all(fd, data, size, &err) || ::fsync(fd) != 0) {
    // Zero here means fchmod() or fsync() failed rather than write_all(); errno must be saved
    // before close() overwrites it.
    if (err == 0) err = errno;
    ::close(fd);
    return fail("failed to write " + where + ": " + errno_text(err));
  }
  if (::close(fd) != 0) return fail("failed to write " + where + ": " + errno_text(errno));

  // The callback sees the complete, closed temporary file while the target is still untouched;
  // returning a text cancels the write.
  if (options.before_replace) {
    if (auto abort = options.before_replace(temp))
      return fail("failed to write " + where + ": " + *abort);
  }
  if (options.create_new) {
    // link() never replaces: a file that appeared meanwhile is kept.
    if (::linkat(entry.dir(), temp_name.c_str(), entry.dir(), entry.name().c_str(), 0) != 0)
      return fail("failed to write " + where + ": " + errno_text(errno));
    ::unlinkat(entry.dir(), temp_name.c_str(), 0);
  } else if (::renameat(entry.dir(), temp_name.c_str(), entry.dir(), entry.name().c_str()) != 0) {
    return fail("failed to write " + where + ": " + errno_text(errno));
  }
  ::fsync(entry.dir());  // fails harmlessly on a folder that may only be searched
  return std::nullopt;
}

// Unlike write_file_atomic(), this changes the file itself, so bytes written before a failure stay
// in it.
std::optional<std::string> append_file(const fs::path& target, const std::uint8_t* data,
                                       std::size_t size, std::optional<mode_t> mode,
                                       const RealPathCheck& check, bool create) {
  DirEntry entry;
  if (auto err = open_dir_entry(target, check, true, "failed to write", &entry)) return err;
  const int fd =
      open_entry(entry, O_WRONLY | O_APPEND | (create ? O_CREAT : 0), mode.value_or(0666));
  if (fd < 0) return "failed to write " + target.string() + ": " + errno_text(errno);
  int err = 0;
  const bool ok = write_all(fd, data, size, &err) && ::fsync(fd) == 0;
  if (!ok && err == 0) err = errno;
  ::close(fd);
  if (!ok) return "failed to write " + target.string() + ": " + errno_text(err);
  return std::nullopt;
}

}  // namespace pemra
