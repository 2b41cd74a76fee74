// The host's logging front end: records with a level and a target, formatted into one line each
// and handed to every installed sink. Standard output is the default sink; the log file, the
// per-target filters and the page's records plug in through `set_filter` and `add_sink`.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pemra::log {

// Most severe first; a record passes a threshold when its level is at most the threshold.
enum class Level { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

struct Record {
  Level level = Level::Info;
  std::string target;
  std::string message;
};

std::string_view level_name(Level level);  // "ERROR", "WARN", "INFO", "DEBUG", "TRACE"

// "[YYYY-MM-DD][HH:MM:SS][LEVEL][target] message\n" in UTC; the bracketed target is left out when
// the target begins with "webview" (records forwarded from the page).
std::string format_log_line(const Record& record, std::chrono::system_clock::time_point when);

// A sink receives every line that passed the filter, whole, already terminated by '\n'.
using Sink = std::function<void(const Record& record, const std::string& line)>;
// Decides whether a record is written at all. The default passes Error, Warn and Info.
using Filter = std::function<bool(const Record& record)>;
// Where line times come from (tests inject a fixed clock).
using Clock = std::function<std::chrono::system_clock::time_point()>;

// Installs the standard output sink; safe to call more than once.
void init_stdout();
void add_sink(Sink sink);
void clear_sinks();
void set_filter(Filter filter);
void set_clock(Clock clock);

// Formats once and writes to every sink; a line is never interleaved with another thread's.
void write(const Record& record);

inline void error(std::string_view target, std::string_view message) {
  write({Level::Error, std::string(target), std::string(message)});
}
inline void warn(std::string_view target, std::string_view message) {
  write({Level::Warn, std::string(target), std::string(message)});
}
inline void info(std::string_view target, std::string_view message) {
  write({Level::Info, std::string(target), std::string(message)});
}
inline void debug(std::string_view target, std::string_view message) {
  write({Level::Debug, std::string(target), std::string(message)});
}

// The target of the host's own records.
inline constexpr std::string_view kHostTarget = "qira_desktop";

}  // namespace pemra::log
