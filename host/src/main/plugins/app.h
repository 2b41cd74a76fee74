// The application queries of the framework's own "app" plugin: name, version and identifier.
#pragma once

#include <memory>

#include "app_config.h"
#include "main/command.h"

namespace pemra {

std::unique_ptr<Plugin> make_app_plugin(const AppConfig& config);

}  // namespace pemra
