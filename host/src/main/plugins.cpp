// The one list of the host's plugins. Their order is the order in which they are initialised:
// the single-instance hand-over (done by the application itself before this runs) comes first,
// the log second, then the rest. A plugin that is not built yet has its line commented out here.
#include "main/plugins.h"

#include "main/plugins/app.h"
#include "main/plugins/echo.h"

namespace pemra {

void register_plugins(Router& router, HostSetup& setup) {
  //  1 single-instance hand-over: GApplication uniqueness in main_gtk.cpp (no commands)
  //  2 log:          router.add_plugin(make_log_plugin(...));
  //  3 keyring:      router.add_plugin(make_keyring_plugin());
  //  4 dialog:
  if (setup.window_plugins.dialog) router.add_plugin(std::move(setup.window_plugins.dialog));
  //  5 fs:           router.add_plugin(make_fs_plugin(...));
  //  6 opener:       router.add_plugin(make_opener_plugin());
  //  7 http:         router.add_plugin(make_http_plugin());
  //  8 sql:          router.add_plugin(make_sql_plugin(router));
  //  9 os:           router.add_plugin(make_os_plugin());
  // 10 updater:      router.add_plugin(make_updater_plugin(setup.config.updater));
  // 11 process:      router.add_plugin(make_process_plugin());
  // 12 notification: router.add_plugin(make_notification_plugin());

  // The framework's own plugins, after the twelve.
  router.add_plugin(make_app_plugin(setup.config));
  //    path:         router.add_plugin(make_path_plugin());
  if (setup.window_plugins.webview) router.add_plugin(std::move(setup.window_plugins.webview));
  if (setup.window_plugins.window) router.add_plugin(std::move(setup.window_plugins.window));

  if (setup.test_seams) router.add_plugin(make_echo_plugin());
}

void install_transaction_service(Router& router) {
  // The transaction service registers its empty TxState here (router.manage) and installs its
  // invoke_handler for the five transaction commands (router.set_invoke_handler). Until then the
  // router answers them with "transaction service is not available".
  (void)router;
}

}  // namespace pemra
