// The host log as the application sets it up: standard output and the log file in the
// application's "logs" folder, Info by default, Warn for the library targets.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "main/log.h"

namespace pemra::log {

struct HostLogOptions {
  bool to_stdout = true;
  bool to_file = true;
  std::optional<std::filesystem::path> dir;  // default: the application's log folder
  std::string product_name = "Pemra";        // the file is <product_name>.log
  std::uint64_t max_bytes = 5'000'000;
  Clock clock;  // line times and rotated names; system clock when empty
};

// Replaces the current sinks, filter and clock. An error text when the log folder or the file
// cannot be made; the start-up then fails.
std::optional<std::string> init_host_log(const HostLogOptions& options);

}  // namespace pemra::log
