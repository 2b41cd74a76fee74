// plugin:process: restarting the program (after an update is installed).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main/command.h"

namespace pemra {

// `restart` returns only when it failed, with the error text; empty: restarting is not available
// (the headless harness).
std::unique_ptr<Plugin> make_process_plugin(std::function<std::optional<std::string>()> restart);

}  // namespace pemra
