/*
 * Builds the closure that restarts the application: it runs the caller's clean-up, gives up the
 * bus name and re-executes the program, returning only with an error text.
 */
#include "main/restart_gtk.h"

#include "main/log.h"
#include "main/restart.h"

namespace pemra {

std::function<std::optional<std::string>()> make_gtk_restart(GApplication* const* app,
                                                             std::function<void()> before) {
  return [app, before = std::move(before)]() -> std::optional<std::string> {
    log::info(log::kHostTarget, "restarting");
    if (before) before();
    // Read when the restart happens, so the pointer may be set after the closure is made; a null
    // one skips the name release.
    GApplication* a = app ? *app : nullptr;
    GDBusConnection* bus = a ? g_application_get_dbus_connection(a) : nullptr;
    const char* id = a ? g_application_get_application_id(a) : nullptr;
    if (bus != nullptr && id != nullptr) {
      // The reply comes once the bus has released the name; only then is it free for the new image.
      GVariant* reply = g_dbus_connection_call_sync(
          bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "ReleaseName", g_variant_new("(s)", id), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
          5000, nullptr, nullptr);
      // Null after an error or the 5-second timeout; the restart goes ahead anyway.
      if (reply) g_variant_unref(reply);
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    return restart_program();
  };
}

}  // namespace pemra
