// Start-up and run loop of the desktop application.
//
// Order: logging, the plugins in their order, the transaction service, the setup hook, the
// application context built on its own 8 MiB thread, then the application: the single-instance
// hand-over first (a second launch hands over and exits 0 before anything else starts), then the
// plugins' initialisation, then the window "main" and the setup hook, then the loop.
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "app_config.h"
#include "main/asset_prefetch.h"
#include "main/assets.h"
#include "main/bridge_gtk.h"
#include "main/clipboard_gtk.h"
#include "main/dialog_gtk.h"
#include "main/log.h"
#include "main/main_thread_gtk.h"
#include "main/page_extension_gtk.h"
#include "main/plugins.h"
#include "main/plugins/dialog.h"
#include "main/plugins/fs.h"
#include "main/plugins/os.h"
#include "main/restart.h"
#include "main/restart_gtk.h"
#include "main/router.h"
#include "main/window_gtk.h"
#include "main/worker_pool.h"

namespace pemra {
namespace {

constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;
constexpr int kExitFailure = 101;

bool env_flag(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && std::strcmp(v, "1") == 0;
}

// Runs once when the loop is ready and the window exists; never fails.
void setup_hook() {
  log::info(log::kHostTarget, "Qira desktop starting");
}

struct ContextJob {
  const AssetTable* assets = nullptr;
  std::optional<AppContext> context;
  std::string error;
};

void* context_thread_main(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  try {
    job->context = build_context(*job->assets);
  } catch (const std::exception& e) {
    job->error = e.what();
  } catch (...) {
    job->error = "unknown error";
  }
  return nullptr;
}

struct Host {
  GApplication* app = nullptr;
  Router router;
  std::optional<AppContext> context;
  std::unique_ptr<AssetPrefetch> prefetched;
  std::unique_ptr<WorkerPool> pool;
  Bridge bridge;
  GtkWidget* window = nullptr;  // window "main"
  WebKitWebContext* web_context = nullptr;
  bool automation = false;
  bool held = false;
  bool no_gpu = false;  // decided once, as the application activates
  int exit_code = 0;
};

std::string app_dir(const char* base) {
  return std::string(base) + "/app.pemra.desktop";
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    const std::string prefix = std::string(kAppOrigin) + "/";
    if (uri == nullptr || std::strncmp(uri, prefix.c_str(), prefix.size()) != 0) {
      log::warn(log::kHostTarget,
                std::string("refused navigation of window main to ") + (uri ? uri : "(none)"));
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;
}  // no new windows

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* host = static_cast<Host*>(data);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // From here on the old page's commands are refused, also those still on their way (the number
  // changes on this thread, in order with the command requests). A new page owns nothing the old
  // one opened (transactions, resources): let the plugins know, off the main thread, since they
  // may wait on their locks.
  const std::uint64_t load = host->router.begin_page_load();
  host->pool->post([host, load] { host->router.page_loaded(load); });
}

gboolean on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                   gpointer) {
  log::error(log::kHostTarget,
             std::string("the web process ended (") +
                 (reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "out of memory") +
                 "); reloading the page");
  webkit_web_view_reload(view);
  return FALSE;
}

void on_view_close(WebKitWebView*, gpointer data) {
  auto* host = static_cast<Host*>(data);
  if (host->window) gtk_widget_destroy(host->window);
}

void on_window_destroy(GtkWidget*, gpointer data) {
  auto* host = static_cast<Host*>(data);
  host->window = nullptr;
  host->bridge.main_view = nullptr;
  if (host->held) {
    host->held = false;
    g_application_release(host->app);
  }
}

WebKitWebContext* make_web_context(Host* host) {
  const std::string data = app_dir(g_get_user_data_dir()) + "/webview";
  const std::string cache = app_dir(g_get_user_cache_dir()) + "/webview";
  g_mkdir_with_parents(data.c_str(), 0700);
  g_mkdir_with_parents(cache.c_str(), 0700);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  install_schemes(context, &host->bridge);
  add_page_extension(context);
  return context;
}

// Test seam for the benchmarks: $PEMRA_BENCH_SCRIPT (a file) runs at the end of each page load and
// reports through window.webkit.messageHandlers.pemraBench; each report is printed as
// "bench <epoch ms> <message>" on standard output.
void add_bench_script(WebKitUserContentManager* content) {
  const char* file = std::getenv("PEMRA_BENCH_SCRIPT");
  if (file == nullptr || *file == '\0') return;
  gchar* text = nullptr;
  if (!g_file_get_contents(file, &text, nullptr, nullptr)) return;
  WebKitUserScript* script =
      webkit_user_script_new(text, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
  g_free(text);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler(content, "pemraBench");
  g_signal_connect(
      content, "script-message-received::pemraBench",
      G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        gchar* json = jsc_value_to_json(value, 0);
        std::printf("bench %lld %s\n", static_cast<long long>(g_get_real_time() / 1000),
                    json ? json : "null");
        std::fflush(stdout);
        g_free(json);
      }),
      nullptr);
}

// Whether the display has a GPU the web view can render with: a DRM render node this process may
// open, and GL not forced into software.
bool gpu_available() {
  if (env_flag("LIBGL_ALWAYS_SOFTWARE")) return false;
  GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
  if (dir == nullptr) return false;
  bool found = false;
  while (const char* name = g_dir_read_name(dir)) {
    if (!g_str_has_prefix(name, "renderD")) continue;
    const std::string node = std::string("/dev/dri/") + name;
    if (g_access(node.c_str(), R_OK | W_OK) == 0) {
      found = true;
      break;
    }
  }
  g_dir_close(dir);
  return found;
}

// Creates window "main" with its web view on the embedded index.html.
WebKitWebView* create_main_window(Host* host) {
  const WindowConfig& cfg = host->context->config.windows.front();
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), cfg.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(cfg.width),
                              static_cast<int>(cfg.height));
  gtk_window_set_resizable(GTK_WINDOW(window), cfg.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window), cfg.decorations);
  gtk_window_set_deletable(GTK_WINDOW(window), cfg.closable);
  gtk_window_set_role(GTK_WINDOW(window), cfg.label.c_str());

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  install_command_messages(content, &host->bridge);
  // The operating-system values the page reads before its own script runs.
  WebKitUserScript* os_script =
      webkit_user_script_new(os_info_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, os_script);
  webkit_user_script_unref(os_script);
  if (env_flag("PEMRA_TEST_SEAMS")) add_bench_script(content);
  if (env_flag("PEMRA_TEST_SEAMS")) {
    // Lets end-to-end tests reach the page's own invoke().
    WebKitUserScript* script = webkit_user_script_new(
        "window.__pemraTestSeams = true;", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", host->web_context, "user-content-manager",
                   content, "is-controlled-by-automation", host->automation, nullptr));
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, env_flag("PEMRA_DEVTOOLS"));
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // Without a GPU the web view composites through software GL, and after a resize or while a
  // dialog opens the window can show stale or torn frames for seconds. Painting without
  // compositing is what such a display draws correctly (and what WebKit picks itself when its
  // buffer sharing is switched off).
  if (host->no_gpu)
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (env_flag("PEMRA_TEST_SEAMS"))
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), host);
  g_signal_connect(view, "create", G_CALLBACK(on_create), host);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), host);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), host);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), host);
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), host);

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  host->window = window;
  host->bridge.main_view = view;
  install_shared_bytes(view, &host->bridge);
  if (!host->held) {
    host->held = true;
    g_application_hold(host->app);
  }
  webkit_web_view_load_uri(view, (std::string(kAppOrigin) + "/" + cfg.url).c_str());
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(GTK_WIDGET(view));
  return view;
}

// A second launch handed over: show the window, leave the minimised state, take the focus.
void on_second_instance(Host* host) {
  if (host->window == nullptr) return;
  GtkWindow* window = GTK_WINDOW(host->window);
  gtk_widget_show(host->window);
  gtk_window_deiconify(window);
  guint32 stamp = GDK_CURRENT_TIME;
  GdkWindow* gdk_window = gtk_widget_get_window(host->window);
  if (gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window))
    stamp = gdk_x11_get_server_time(gdk_window);
  gtk_window_present_with_time(window, stamp);
}

void on_activate(GApplication*, gpointer data) {
  auto* host = static_cast<Host*>(data);
  static bool first = true;
  if (!first) {
    on_second_instance(host);
    return;
  }
  first = false;
  host->no_gpu = !gpu_available();
  host->web_context = make_web_context(host);
  if (host->automation) {
    webkit_web_context_set_automation_allowed(host->web_context, TRUE);
    g_signal_connect(
        host->web_context, "automation-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer d) {
          WebKitApplicationInfo* info = webkit_application_info_new();
          webkit_application_info_set_name(info, "pemra");
          webkit_application_info_set_version(info, 1, 0, 5);
          webkit_automation_session_set_application_info(session, info);
          webkit_application_info_unref(info);
          g_signal_connect(session, "create-web-view",
                           G_CALLBACK(+[](WebKitAutomationSession*, gpointer d2) -> WebKitWebView* {
                             auto* h = static_cast<Host*>(d2);
                             if (h->bridge.main_view) return h->bridge.main_view;
                             return create_main_window(h);
                           }),
                           d);
        }),
        host);
    // The driver's session creates the window; keep the loop alive until it does.
    host->held = true;
    g_application_hold(host->app);
  } else {
    create_main_window(host);
  }
  setup_hook();
  if (host->no_gpu) log::info(log::kHostTarget, "no GPU: the web view paints without compositing");
}

// Test seam: SIGUSR2 saves what window "main" shows as a PNG ($PEMRA_SCREENSHOT).
gboolean save_screenshot(gpointer data) {
  auto* host = static_cast<Host*>(data);
  const char* target = std::getenv("PEMRA_SCREENSHOT");
  GdkWindow* window = host->window ? gtk_widget_get_window(host->window) : nullptr;
  if (target == nullptr || window == nullptr) return G_SOURCE_CONTINUE;
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                 gdk_window_get_height(window));
  GError* error = nullptr;
  if (pixbuf == nullptr || !gdk_pixbuf_save(pixbuf, target, "png", &error, nullptr)) {
    log::warn(log::kHostTarget,
              std::string("screenshot failed: ") + (error ? error->message : "no pixels"));
    g_clear_error(&error);
  } else {
    log::info(log::kHostTarget, std::string("screenshot saved to ") + target);
  }
  if (pixbuf) g_object_unref(pixbuf);
  return G_SOURCE_CONTINUE;
}

bool session_bus_available() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_error_free(error);
    return false;
  }
  g_object_unref(bus);
  return true;
}

}  // namespace
}  // namespace pemra

// The program's own arguments are never handed to GApplication: the host reads no options, and a
// second launch with arguments must still hand over and exit 0.
int pemra_main(int, char** argv) {
  using namespace pemra;
  static Host host;
  program_path();  // remembered before any update can replace the file
  host.automation = env_flag("PEMRA_AUTOMATION");

  // 1-4: logging settings (the sinks attach at initialisation), plugins in order, transaction
  // service.
  HostSetup setup;
  setup.test_seams = env_flag("PEMRA_TEST_SEAMS");
  MainViewGetter main_view = [] { return host.bridge.main_view; };
  setup.window_plugins.dialog =
      make_dialog_plugin(default_fs_scope(), gtk_dialog_backend(main_view));
  setup.window_plugins.webview = make_webview_plugin(main_view);
  setup.window_plugins.window = make_window_plugin(main_view);
  setup.window_plugins.clipboard = make_clipboard_plugin(host.router.poster());
  setup.restart = make_gtk_restart(&host.app, [] { close_transaction_service(host.router); });
  register_plugins(host.router, setup);
  install_transaction_service(host.router);

  // 6: the application context on a thread of its own with an 8 MiB stack, joined.
  ContextJob job;
  job.assets = &embedded_assets();
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStackSize);
  pthread_t thread;
  if (int rc = pthread_create(&thread, &attr, context_thread_main, &job); rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    return kExitFailure;
  }
  pthread_attr_destroy(&attr);
  pthread_setname_np(thread, "context-create");
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fprintf(stderr, "building the generated context failed: %s\n", job.error.c_str());
    return kExitFailure;
  }
  host.context = std::move(job.context);

  // 8: the application. Uniqueness over the session bus; without a bus (or under automation) an
  // ordinary instance.
  g_set_prgname("pemra");
  g_set_application_name(host.context->config.product_name.c_str());
  const std::string& id = host.context->config.identifier;
  GApplicationFlags flags = G_APPLICATION_DEFAULT_FLAGS;
  if (host.automation || !session_bus_available()) flags = G_APPLICATION_NON_UNIQUE;
  host.app = g_application_new(id.c_str(), flags);
  GError* error = nullptr;
  if (!g_application_register(host.app, nullptr, &error)) {
    g_clear_error(&error);
    g_object_unref(host.app);
    host.app = g_application_new(id.c_str(), G_APPLICATION_NON_UNIQUE);
    if (!g_application_register(host.app, nullptr, &error)) {
      std::fprintf(stderr, "error while running application: %s\n", error->message);
      return kExitFailure;
    }
  }
  if (g_application_get_is_remote(host.app)) {
    g_application_activate(host.app);
    if (GDBusConnection* bus = g_application_get_dbus_connection(host.app)) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    return 0;
  }

  // The first instance: its window follows, and the page's files are decompressed meanwhile.
  host.prefetched = std::make_unique<AssetPrefetch>(*host.context->assets);
  log::init_stdout();
  if (auto err = host.router.initialise_plugins()) {
    std::fprintf(stderr, "error while running application: %s\n", err->c_str());
    return kExitFailure;
  }
  host.pool = std::make_unique<WorkerPool>();
  host.bridge.assets = host.context->assets;
  host.bridge.prefetched = host.prefetched.get();
  host.bridge.content_security_policy = host.context->config.csp;
  host.bridge.router = &host.router;
  host.bridge.pool = host.pool.get();
  // Commands that waited without a worker (for a database connection) go on on the same workers.
  host.router.set_executor(
      [pool = host.pool.get()](std::function<void()> job) { pool->post(std::move(job)); });

  // 9: the loop. The window and the setup hook come when it is ready (activate).
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "Failed to setup app: cannot open the display\n");
    return kExitFailure;
  }
  g_signal_connect(host.app, "activate", G_CALLBACK(on_activate), &host);
  // An interrupt or a termination request closes the window like the user would (exit code 0).
  for (int signal_number : {SIGINT, SIGTERM}) {
    g_unix_signal_add(
        signal_number,
        +[](gpointer data) -> gboolean {
          auto* h = static_cast<Host*>(data);
          if (h->window) {
            gtk_widget_destroy(h->window);
          } else {
            g_application_quit(h->app);
          }
          return G_SOURCE_CONTINUE;
        },
        &host);
  }
  if (env_flag("PEMRA_TEST_SEAMS")) g_unix_signal_add(SIGUSR2, save_screenshot, &host);
  char* no_args[] = {argv[0], nullptr};
  const int status = g_application_run(host.app, 1, no_args);
  main_loop_stopped() = true;  // commands still waiting for the main thread give up
  host.router.set_executor(nullptr);
  host.pool.reset();  // finishes commands in flight
  close_transaction_service(host.router);
  return status;
}
