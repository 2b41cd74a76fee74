/*
 * Appends lines to one open file and renames it aside before a line that would pass the limit.
 * Opening creates the folder and takes the file's present size; from then on the size is counted
 * in memory, and a rotation closes, renames and reopens. The mutex covers the descriptor, the size
 * and the reported flag. Failures after opening go to standard error, at most once per object.
 */
#include "main/log_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace pemra::log {
namespace fs = std::filesystem;

std::string rotated_name(std::string_view base_name, std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "_%04d-%02d-%02d_%02d-%02d-%02d.log", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return std::string(base_name) + stamp;
}

bool rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only the two errors that mean the flag is not supported lead to the fallback. Others, EEXIST
  // among them, return with errno untouched, because rotate reads it to choose its next step.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the flag: a hard link never replaces either.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

std::unique_ptr<LogFile> LogFile::open(LogFileOptions options, std::string* error) {
  std::error_code ec;
  fs::create_directories(options.dir, ec);
  if (ec) {
    if (error)
      *error = "cannot create the log directory " + options.dir.string() + ": " + ec.message();
    return nullptr;
  }
  // The constructor is private, so std::make_unique could not reach it.
  std::unique_ptr<LogFile> file(new LogFile(std::move(options)));
  if (!file->open_current(error)) return nullptr;
  if (file->size_ >= file->options_.max_bytes) {
    // No other thread knows the object yet; the lock keeps to the rule that rotate runs with the
    // mutex held.
    std::lock_guard lock(file->mutex_);
    file->rotate();
  }
  return file;
}

LogFile::~LogFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool LogFile::open_current(std::string* error) {
  fd_ = ::open(path().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    if (error) *error = "cannot open the log file " + path().string() + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // Text left by an earlier run counts towards the limit.
  size_ = ::fstat(fd_, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  return true;
}

std::uint64_t LogFile::size() const {
  std::lock_guard lock(mutex_);
  return size_;
}

void LogFile::report(const std::string& what) {
  if (reported_) return;
  reported_ = true;  // once: a failing disk must not flood standard error
  const std::string text = "log file " + path().string() + ": " + what + "\n";
  [[maybe_unused]] auto n = ::write(STDERR_FILENO, text.data(), text.size());
}

void LogFile::rotate() {
  const auto now = options_.clock ? options_.clock() : std::chrono::system_clock::now();
  const fs::path target = options_.dir / rotated_name(options_.base_name, now);
  // A file of that name from a rotation in the same second moves to the first free ".bak" name.
  if (::access(target.c_str(), F_OK) == 0) {
    // Tries ".bak", then ".bak.1" and so on up to ".bak.9999"; EEXIST alone moves on to the next
    // name.
    for (int n = 0; n < 10000; ++n) {
      const fs::path bak = target.string() + (n == 0 ? ".bak" : ".bak." + std::to_string(n));
      if (rename_no_replace(target, bak)) break;
      if (errno != EEXIST) {
        report(std::string("cannot move ") + target.string() + " aside: " + std::strerror(errno));
        return;  // keep writing to the current file rather than lose lines
      }
    }
  }
  if (fd_ >= 0) {
    ::close(fd_);
    // The system may reuse a closed descriptor's number for another file, so the old one is
    // forgotten at once.
    fd_ = -1;
  }
  if (!rename_no_replace(path(), target)) {
    report(std::string("cannot rotate: ") + std::strerror(errno));
  }
  std::string error;
  // Reopens even after a failed rename: the old file is then still in place and lines go on being
  // appended to it.
  if (!open_current(&error)) report(error);
}

void LogFile::write(const std::string& line) {
  std::lock_guard lock(mutex_);
  // With a limit of 5,000,000 and 4,999,950 bytes written, a 50-byte line still fits and a 51-byte
  // one rotates. An empty file takes a line of any length, since rotating would gain no room.
  if (size_ > 0 && size_ + line.size() > options_.max_bytes) rotate();
  if (fd_ < 0) return;
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    // A write may accept only part of the line, so the loop carries on from the first byte not yet
    // taken.
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      report(std::string("cannot write: ") + std::strerror(errno));
      return;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  size_ += line.size();
}

}  // namespace pemra::log
