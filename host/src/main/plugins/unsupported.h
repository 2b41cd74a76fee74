// Commands the page is granted but this platform does not have: the framework's menu, tray and
// image plugins as a whole, and the granted commands a plugin leaves out (the notification
// channels, the updater's separate download and install). Each answers with a clear error instead
// of being an unknown command.
#pragma once

#include <memory>
#include <string>

#include "main/command.h"

namespace pemra {

// `plugin` (may be null) completed with every command the capability table grants to plugin
// `name` that it lacks; those answer "plugin:<name>|<command> is not supported on this platform".
// The plugin's own commands run unchanged.
std::unique_ptr<Plugin> with_granted_commands(std::string name, std::unique_ptr<Plugin> plugin);

std::unique_ptr<Plugin> make_menu_plugin();
std::unique_ptr<Plugin> make_tray_plugin();
std::unique_ptr<Plugin> make_image_plugin();

}  // namespace pemra
