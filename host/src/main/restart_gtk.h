// Restarting the desktop application: the running instance gives up its single-instance name on
// the session bus first, so that the re-executed program becomes the first instance again rather
// than handing over to the process it replaces.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>

namespace pemra {

// `app` must outlive the returned function; `before` runs first (closing the databases).
std::function<std::optional<std::string>()> make_gtk_restart(GApplication* const* app,
                                                             std::function<void()> before);

}  // namespace pemra
