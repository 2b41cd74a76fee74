// The baseline for the host benchmarks: a bare WebKitGTK window (1024 x 768) that serves the same
// built page straight from disk on its own scheme, with no router, no plugins and no compression.
// It answers the script message "bench" with its own argument (the raw script-message round trip)
// and runs $PEMRA_BENCH_SCRIPT like the host does, printing "bench <epoch ms> <message>".
// For the byte figures it answers two paths of its scheme as the host's command scheme would, with
// nothing else to do: "/__bytes/<n>" answers n bytes (through the host's reply stream, from a kept
// buffer) and "/__sink?n=<n>" reads a raw body of n bytes into a kept buffer.
//   pemra-bench-bare <page dir>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "main/kept_buffers.h"
#include "main/reply_stream.h"

namespace {

std::string page_dir;

void finish_bytes(WebKitURISchemeRequest* request, pemra::Bytes data, const char* type) {
  const auto size = static_cast<gint64>(data.size());
  GInputStream* stream = pemra::reply_stream_new(std::move(data));
  webkit_uri_scheme_request_finish(request, stream, size, type);
  g_object_unref(stream);
}

// The engine's part of a byte reply or body: what the host's bridge does, minus the command.
bool serve_bytes(WebKitURISchemeRequest* request, const std::string& path) {
  constexpr std::string_view kBytes = "/__bytes/";
  if (path.rfind(kBytes, 0) == 0) {
    const std::size_t n = std::strtoull(path.c_str() + kBytes.size(), nullptr, 10);
    pemra::Bytes data = pemra::kept_buffers::take(n);
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i);
    finish_bytes(request, std::move(data), "application/octet-stream");
    return true;
  }
  if (path != "/__sink") return false;
  const char* query = std::strstr(webkit_uri_scheme_request_get_uri(request), "?n=");
  pemra::Bytes body = pemra::kept_buffers::take(query ? std::strtoull(query + 3, nullptr, 10) : 0);
  gsize got = 0;
  if (GInputStream* stream = webkit_uri_scheme_request_get_http_body(request)) {
    g_input_stream_read_all(stream, body.data(), body.size(), &got, nullptr, nullptr);
    g_object_unref(stream);
  }
  const std::string text = std::to_string(got);
  pemra::kept_buffers::give(std::move(body));
  finish_bytes(request, pemra::Bytes(text.begin(), text.end()), "application/json");
  return true;
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (serve_bytes(request, path)) return;
  if (path.empty() || path == "/") path = "/index.html";
  gchar* data = nullptr;
  gsize size = 0;
  if (!g_file_get_contents((page_dir + path).c_str(), &data, &size, nullptr)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const char* type = g_str_has_suffix(path.c_str(), ".html")  ? "text/html"
                     : g_str_has_suffix(path.c_str(), ".css") ? "text/css"
                                                              : "text/javascript";
  GInputStream* stream =
      g_memory_input_stream_new_from_data(data, static_cast<gssize>(size), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size), type);
  g_object_unref(stream);
}

gboolean on_reply_message(WebKitUserContentManager*, WebKitJavascriptResult* message,
                          WebKitScriptMessageReply* reply, gpointer) {
  webkit_script_message_reply_return_value(reply, webkit_javascript_result_get_js_value(message));
  return TRUE;
}

void on_report(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  gchar* json = jsc_value_to_json(webkit_javascript_result_get_js_value(result), 0);
  std::printf("bench %lld %s\n", static_cast<long long>(g_get_real_time() / 1000),
              json ? json : "null");
  std::fflush(stdout);
  g_free(json);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pemra-bench-bare <page dir>\n");
    return 2;
  }
  page_dir = argv[1];
  gtk_init(nullptr, nullptr);
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), "bare");
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::bench",
                   G_CALLBACK(on_reply_message), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "pemraBench");
  g_signal_connect(content, "script-message-received::pemraBench", G_CALLBACK(on_report), nullptr);
  if (const char* file = std::getenv("PEMRA_BENCH_SCRIPT")) {
    gchar* text = nullptr;
    if (g_file_get_contents(file, &text, nullptr, nullptr)) {
      WebKitUserScript* script =
          webkit_user_script_new(text, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
      webkit_user_content_manager_add_script(content, script);
      webkit_user_script_unref(script);
      g_free(text);
    }
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1024, 768);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content, nullptr));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(view, "bare://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
