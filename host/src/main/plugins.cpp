// The one list of the host's plugins. Their order is the order in which they are initialised:
// the single-instance hand-over (done by the application itself before this runs) comes first,
// the log second, then the rest. A plugin that is not built yet has its line commented out here.
#include "main/plugins.h"

#include <cstdlib>

#include "main/acl.h"
#include "main/plugins/app.h"
#include "main/plugins/clipboard.h"
#include "main/plugins/crypto.h"
#include "main/plugins/dialog.h"
#include "main/plugins/echo.h"
#include "main/plugins/event.h"
#include "main/plugins/fs.h"
#include "main/plugins/http.h"
#include "main/plugins/image.h"
#include "main/plugins/keyring.h"
#include "main/plugins/log.h"
#include "main/plugins/notification.h"
#include "main/plugins/opener.h"
#include "main/plugins/os.h"
#include "main/plugins/path.h"
#include "main/plugins/process.h"
#include "main/plugins/sql.h"
#include "main/plugins/unsupported.h"
#include "main/plugins/updater.h"
#include "sql_tx/commands.h"
#include "sql_tx/tx_state.h"

namespace pemra {

AccessCheck make_access_check(bool test_seams) {
  return [test_seams](const Invoke& inv, std::string_view plugin, std::string_view command) {
    if (auto refusal = default_access_check(inv, plugin, command)) return refusal;
    if (test_seams && plugin == "echo") return std::optional<std::string>();
    return acl().check(inv.cmd, inv.webview_label);
  };
}

namespace {

// Test builds trust a certificate of their own making, named by PEMRA_TEST_CA_FILE.
HttpClient::Options http_options(bool test_seams) {
  HttpClient::Options options;
  const char* ca_file = std::getenv("PEMRA_TEST_CA_FILE");
  if (test_seams && ca_file != nullptr) options.ca_file = ca_file;
  return options;
}

}  // namespace

void register_plugins(Router& router, HostSetup& setup) {
  router.set_access_check(make_access_check(setup.test_seams));
  // Every plugin answers all the commands it is granted, if only to say that one is not supported.
  const auto add = [&router](std::unique_ptr<Plugin> plugin) {
    std::string name(plugin->name());
    router.add_plugin(with_granted_commands(std::move(name), std::move(plugin)));
  };
  const auto add_unavailable = [&router](const char* name) {
    router.add_plugin(with_granted_commands(name, nullptr));
  };
  //  1 single-instance hand-over: GApplication uniqueness in main_gtk.cpp (no commands)
  //  2 log:
  log::HostLogOptions log_options = setup.log;
  log_options.product_name = setup.config.product_name;
  add(make_log_plugin(log_options));
  //  3 keyring:
  add(make_keyring_plugin(make_secret_service_store()));
  //  4 dialog:
  add(setup.window_plugins.dialog ? std::move(setup.window_plugins.dialog)
                                  : make_dialog_plugin(default_fs_scope(), nullptr));
  //  5 fs:
  add(make_fs_plugin());
  //  6 opener:
  add(make_opener_plugin(acl().url_scope("plugin:opener|open_url")));
  //  7 http:
  add(make_http_plugin(acl().url_scope("plugin:http|fetch"), http_options(setup.test_seams)));
  //  8 sql:
  add(make_sql_plugin(router));
  //  9 os:
  add(make_os_plugin());
  // 10 updater:
  add(make_updater_plugin({setup.config.updater, setup.config.version, {}}));
  // 11 process:
  add(make_process_plugin(setup.restart));
  // 12 notification:
  add(make_notification_plugin(make_libnotify_notifier(setup.config.product_name)));
  // 13 clipboard: the image a paste brings (WebKitGTK's paste event shows the page none).
  add(setup.window_plugins.clipboard ? std::move(setup.window_plugins.clipboard)
                                     : make_headless_clipboard_plugin());
  // The host's own: Argon2id for the password derivation, its lanes on threads of their own.
  add(make_crypto_plugin());
  // The host's own: a bug report's screenshot shrunk natively (the framework's image commands
  // beside it stay unsupported).
  add(make_image_plugin());

  // The framework's own plugins, after the host's.
  add(make_app_plugin(setup.config));
  add(make_event_plugin());
  add_unavailable("menu");
  add(make_path_plugin());
  add(make_resources_plugin());
  add_unavailable("tray");
  if (setup.window_plugins.webview) add(std::move(setup.window_plugins.webview));
  if (setup.window_plugins.window) add(std::move(setup.window_plugins.window));

  if (setup.test_seams) add(make_echo_plugin());
}

void install_transaction_service(Router& router) {
  auto state = std::make_shared<TxState>([&router] { return router.current_page_load(); });
  router.manage(state);
  // The SQL plugin puts its databases in place first; without it no database is ever loaded.
  auto databases = router.state<LoadedDatabases>();
  if (!databases) {
    databases = std::make_shared<LoadedDatabases>();
    router.manage(databases);
  }
  const Executor post = router.poster();
  router.set_invoke_handler(
      [state, databases, post](const Invoke& inv, std::function<void(Reply)> done) {
        run_transaction_command_async(state, databases, post, inv, std::move(done));
      });
  // A close of a database with open transactions of the closing page fails at once: they could
  // never be committed once the pool is gone, and waiting for them would wait for the page itself.
  databases->set_close_check([state](const std::optional<std::string>& db,
                                     std::uint64_t page_load) -> std::optional<std::string> {
    const std::size_t open = state->open_for(db, page_load);
    if (open == 0) return std::nullopt;
    return "cannot close " + (db ? *db : std::string("the databases")) + ": " +
           std::to_string(open) + (open == 1 ? " transaction" : " transactions") +
           " of this page still open; commit or roll back first";
  });
  // A new page starts its transaction ids at 1 again and never ends what the old page left open;
  // its transactions would keep the database's write lock for good.
  router.add_page_load_listener(
      [state](std::uint64_t load) { state->page_loaded(std::string(kMainLabel), load); });
}

void close_transaction_service(Router& router) {
  auto state = router.state<TxState>();
  auto databases = router.state<LoadedDatabases>();
  if (state && databases) close_databases_at_exit(*state, *databases);
}

}  // namespace pemra
