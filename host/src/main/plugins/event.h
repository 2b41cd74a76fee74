// plugin:event and plugin:resources, the framework's event bus and resource table as the page
// sees them. The host sends the page no events, so listening only registers an id.
#pragma once

#include <memory>

#include "main/command.h"

namespace pemra {

std::unique_ptr<Plugin> make_event_plugin();
std::unique_ptr<Plugin> make_resources_plugin();

}  // namespace pemra
