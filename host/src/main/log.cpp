/*
 * Turns records into finished lines and hands them to the installed sinks, through one
 * process-wide state behind one mutex. A write filters first, then reads the clock, formats once
 * and calls the sinks in the order they were added, holding the mutex throughout. The mutex is not
 * recursive, so a sink, filter or clock must not log or change the log's settings itself.
 */
#include "main/log.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

namespace pemra::log {
namespace {

struct State {
  std::mutex mutex;
  std::vector<Sink> sinks;
  bool has_stdout = false;
  Filter filter;
  Clock clock;
};

// Built on first use, so a static initialiser in another source file can log whatever the order of
// initialisation.
State& state() {
  static State s;
  return s;
}

bool default_filter(const Record& r) {
  return static_cast<int>(r.level) <= static_cast<int>(Level::Info);
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error:
      return "ERROR";
    case Level::Warn:
      return "WARN";
    case Level::Info:
      return "INFO";
    case Level::Debug:
      return "DEBUG";
    case Level::Trace:
      return "TRACE";
  }
  return "INFO";
}

std::string format_log_line(const Record& record, std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d][%02d:%02d:%02d]", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string line = stamp;
  line += '[';
  line += level_name(record.level);
  line += ']';
  // Searching backwards from position 0 tests the start alone: "webview::x" loses its bracket,
  // "my-webview" keeps it.
  if (record.target.rfind("webview", 0) != 0) {
    line += '[';
    line += record.target;
    line += ']';
  }
  line += ' ';
  line += record.message;
  line += '\n';
  return line;
}

void init_stdout() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // A second standard output sink would print each line twice; clear_sinks resets the flag so that
  // the sink can be installed again.
  if (s.has_stdout) return;
  s.has_stdout = true;
  s.sinks.emplace_back([](const Record&, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  });
}

void add_sink(Sink sink) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.sinks.push_back(std::move(sink));
}

void clear_sinks() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.sinks.clear();
  s.has_stdout = false;
}

void set_filter(Filter filter) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.filter = std::move(filter);
}

void set_clock(Clock clock) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.clock = std::move(clock);
}

void write(const Record& record) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // An empty filter means the default one, so setting an empty function restores it.
  if (s.filter ? !s.filter(record) : !default_filter(record)) return;
  if (s.sinks.empty()) return;
  const auto now = s.clock ? s.clock() : std::chrono::system_clock::now();
  const std::string line = format_log_line(record, now);
  for (const Sink& sink : s.sinks) sink(record, line);
}

}  // namespace pemra::log
