// The framework's menu, tray and image plugins: granted to the page but not available on this
// platform. Every command answers with a clear error.
#pragma once

#include <memory>

#include "main/command.h"

namespace pemra {

std::unique_ptr<Plugin> make_menu_plugin();
std::unique_ptr<Plugin> make_tray_plugin();
std::unique_ptr<Plugin> make_image_plugin();

}  // namespace pemra
