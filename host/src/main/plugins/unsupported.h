// Commands the page is granted but this platform does not have: whole plugins (the framework's
// menu and tray), and the granted commands a plugin leaves out (the framework's image commands
// beside the host's shrink, the notification channels, the updater's separate download and
// install). Each answers with a clear error instead of being
// an unknown command.
#pragma once

#include <memory>
#include <string>

#include "main/command.h"

namespace pemra {

// `plugin` (null for a plugin this platform lacks as a whole) completed with every command the
// capability table grants to plugin `name` that it lacks; those answer
// "plugin:<name>|<command> is not supported on this platform". Its own commands run unchanged.
std::unique_ptr<Plugin> with_granted_commands(std::string name, std::unique_ptr<Plugin> plugin);

}  // namespace pemra
