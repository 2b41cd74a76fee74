/*
 * Sets up process-wide logging from the options: it opens the log file if one is wanted, then
 * replaces the sinks, the filter and the clock.
 */
#include "main/host_log.h"

#include <memory>

#include "main/base_dirs.h"
#include "main/log_file.h"
#include "main/log_filter.h"

namespace pemra::log {

std::optional<std::string> init_host_log(const HostLogOptions& options) {
  std::shared_ptr<LogFile> file;
  if (options.to_file) {
    std::string error;
    auto dir = options.dir ? options.dir : log_dir(&error);
    if (!dir) return "cannot find the log directory: " + error;
    file = LogFile::open({*dir, options.product_name, options.max_bytes, options.clock}, &error);
    if (!file) return error;
  }
  // Nothing is replaced until the file is open, so a failure above returns with the previous
  // logging intact.
  clear_sinks();
  if (options.to_stdout) init_stdout();
  if (file) add_sink([file](const Record&, const std::string& line) { file->write(line); });
  set_filter([filter = host_filter()](const Record& r) { return filter.passes(r); });
  set_clock(options.clock);
  return std::nullopt;
}

}  // namespace pemra::log
