// The log file: appended to, and moved aside under a name with the UTC date and time once the next
// line would take it past its size limit. No log file is ever deleted or overwritten.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "main/log.h"

namespace pemra::log {

struct LogFileOptions {
  std::filesystem::path dir;        // created with its parents when missing
  std::string base_name = "Pemra";  // the file is <base_name>.log
  std::uint64_t max_bytes = 5'000'000;
  Clock clock;  // for the rotated names; the system clock when empty
};

// "<base>_YYYY-MM-DD_HH-MM-SS.log" in UTC.
std::string rotated_name(std::string_view base_name, std::chrono::system_clock::time_point when);

class LogFile {
 public:
  // Opens (or creates) the file for appending; rotates it first when it is already at the limit.
  static std::unique_ptr<LogFile> open(LogFileOptions options, std::string* error);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Writes one whole line, rotating first when it would not fit. Thread-safe.
  void write(const std::string& line);

  std::filesystem::path path() const { return options_.dir / (options_.base_name + ".log"); }
  std::uint64_t size() const;

 private:
  explicit LogFile(LogFileOptions options) : options_(std::move(options)) {}
  bool open_current(std::string* error);
  void rotate();  // with mutex_ held
  void report(const std::string& what);

  LogFileOptions options_;
  mutable std::mutex mutex_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  bool reported_ = false;
};

// Renames `from` to `to` without ever replacing an existing `to`; false with errno set on failure
// (EEXIST when `to` exists).
bool rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace pemra::log
