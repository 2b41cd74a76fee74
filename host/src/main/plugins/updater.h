// plugin:updater: asks the update endpoint whether a newer version is offered, and downloads,
// verifies and installs it. The update record and package are described in the README.
#pragma once

#include <memory>
#include <string>

#include "app_config.h"
#include "main/command.h"

namespace pemra {

struct UpdaterSetup {
  UpdaterConfig config;
  std::string current_version;
  std::string target_file;  // the executable an update replaces; empty: the running program
};

std::unique_ptr<Plugin> make_updater_plugin(UpdaterSetup setup);

}  // namespace pemra
