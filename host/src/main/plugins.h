// Which plugins the host registers, and in which order. The order is written in exactly one place,
// `register_plugins` in plugins.cpp.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app_config.h"
#include "main/host_log.h"
#include "main/router.h"

namespace pemra {

// Plugins that need the window (GTK) are made by the application executable and handed in; the
// headless harness leaves them empty, so their commands are unknown there (the dialogs then
// answer only from the test queue).
struct WindowPlugins {
  std::unique_ptr<Plugin> dialog;   // plugin:dialog with the native chooser
  std::unique_ptr<Plugin> webview;  // plugin:webview (zoom)
  std::unique_ptr<Plugin> window;   // plugin:window
  // plugin:clipboard over the display's clipboard; without a window there is none.
  std::unique_ptr<Plugin> clipboard;
};

struct HostSetup {
  AppConfig config = make_app_config();
  WindowPlugins window_plugins;
  bool test_seams = false;  // registers plugin:echo
  log::HostLogOptions log;  // the harness logs to its standard error only
  // Re-executes the program; returns only on failure. Empty in the harness.
  std::function<std::optional<std::string>()> restart;
};

// The single access check of plugin commands: the page's own origin, then the capability table
// for the calling window (test-only plugins pass when `test_seams` is on).
AccessCheck make_access_check(bool test_seams);

// Steps 2 to 4 of the start-up: the plugins in their order, the managed state of the transaction
// service and its invoke handler.
void register_plugins(Router& router, HostSetup& setup);
void install_transaction_service(Router& router);
// At exit, before the process ends: rolls back every open transaction, then closes the databases.
void close_transaction_service(Router& router);

}  // namespace pemra
