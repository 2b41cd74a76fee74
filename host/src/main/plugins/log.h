// plugin:log: the page's records reach the host log. Initialising the plugin sets the host log up.
#pragma once

#include <memory>

#include "main/command.h"
#include "main/host_log.h"

namespace pemra {

// The page's level numbers: 1 trace, 2 debug, 3 info, 4 warn, 5 error.
std::optional<log::Level> page_level(std::int64_t n);

std::unique_ptr<Plugin> make_log_plugin(log::HostLogOptions options);

}  // namespace pemra
