#include "main/bridge_gtk.h"

#include <libsoup/soup.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "main/log.h"
#include "main/wipe.h"

namespace pemra {
namespace {

constexpr std::string_view kCommandPrefix = "pemra-ipc://localhost/";
constexpr std::string_view kPagePrefix = "pemra://localhost/";
// A select's rows (sql_tx/row.h), which the page decodes into row objects.
constexpr const char* kRowsContentType = "application/vnd.pemra.rows";
// The page load a command comes from, as the page learnt it (lower case).
constexpr std::string_view kPageLoadHeader = "pemra-page-load";

GInputStream* stream_of(Bytes data) {
  auto* copy = new Bytes(std::move(data));
  GBytes* bytes = g_bytes_new_with_free_func(
      copy->data(), copy->size(), [](gpointer p) { delete static_cast<Bytes*>(p); }, copy);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  return stream;
}

void finish(WebKitURISchemeRequest* request, int status, std::string_view content_type, Bytes body,
            bool cross_origin, const std::string* policy = nullptr) {
  const gint64 length = static_cast<gint64>(body.size());
  GInputStream* stream = stream_of(std::move(body));
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", std::string(content_type).c_str());
  soup_message_headers_replace(headers, "Cache-Control", "no-store");
  if (policy != nullptr && !policy->empty())
    soup_message_headers_replace(headers, "Content-Security-Policy", policy->c_str());
  if (cross_origin) {
    soup_message_headers_replace(headers, "Access-Control-Allow-Origin",
                                 std::string(kAppOrigin).c_str());
    soup_message_headers_replace(headers, "Access-Control-Allow-Headers", "*");
    soup_message_headers_replace(headers, "Access-Control-Allow-Methods", "POST, OPTIONS");
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_response_set_content_type(response, std::string(content_type).c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

Bytes text_bytes(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  auto* bridge = static_cast<Bridge*>(data);
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  const EmbeddedAsset* asset = bridge->assets->find(path);
  auto bytes = asset ? bridge->assets->get(path) : std::nullopt;
  if (!bytes) {
    finish(request, 404, "text/plain; charset=utf-8", text_bytes("not found: " + path), false,
           &bridge->content_security_policy);
    return;
  }
  finish(request, 200, asset->mime, std::move(*bytes), false, &bridge->content_security_policy);
}

// Only the page of our own scheme in window "main" may call.
bool from_main_page(const Bridge* bridge, WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  if (view == nullptr || view != bridge->main_view) return false;
  const char* uri = webkit_web_view_get_uri(view);
  return uri != nullptr && std::string_view(uri).substr(0, kPagePrefix.size()) == kPagePrefix;
}

Bytes read_body(WebKitURISchemeRequest* request) {
  Bytes body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return body;
  guint8 chunk[64 * 1024];
  for (;;) {
    gsize got = 0;
    GError* error = nullptr;
    if (!g_input_stream_read_all(stream, chunk, sizeof chunk, &got, nullptr, &error)) {
      log::warn(log::kHostTarget, std::string("reading a command body failed: ") + error->message);
      g_error_free(error);
      break;
    }
    body.insert(body.end(), chunk, chunk + got);
    if (got < sizeof chunk) break;
  }
  g_object_unref(stream);
  return body;
}

// A reply as it goes out: made on the thread that answered, so that a value the JSON writer
// refuses throws there, inside the router's catch, and the main thread only hands bytes over.
struct Pending {
  WebKitURISchemeRequest* request;
  int status;
  const char* content_type;
  Bytes body;
};

Pending pending_of(WebKitURISchemeRequest* request, Reply& r) {
  switch (r.kind) {
    case Reply::Kind::Json:
      return {request, 200, "application/json", text_bytes(r.value.dump())};
    case Reply::Kind::Bytes:
      return {request, 200, "application/octet-stream", std::move(r.data)};
    case Reply::Kind::Rows:
      return {request, 200, kRowsContentType, std::move(r.data)};
    case Reply::Kind::Error:
      break;
  }
  return {request, 500, "text/plain; charset=utf-8", text_bytes(r.message)};
}

void serve_command(WebKitURISchemeRequest* request, gpointer data) {
  auto* bridge = static_cast<Bridge*>(data);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method != nullptr && std::strcmp(method, "OPTIONS") == 0) {
    finish(request, 204, "text/plain", {}, true);
    return;
  }
  Invoke inv;
  inv.cmd = command_from_uri(webkit_uri_scheme_request_get_uri(request));
  if (!from_main_page(bridge, request)) {
    finish(request, 403, "text/plain; charset=utf-8",
           text_bytes("command " + inv.cmd +
                      " refused: only the app's own page in window \"main\" may call"),
           true);
    return;
  }
  inv.webview_label = std::string(kMainLabel);
  inv.origin = std::string(kAppOrigin);
  // The page asks for its load's number once, before its first command (the number changes on
  // this thread when a load commits, so a new page always learns its own).
  const std::uint64_t current_load = bridge->router->current_page_load();
  if (inv.cmd.empty()) {
    finish(request, 200, "application/json", text_bytes(std::to_string(current_load)), true);
    return;
  }
  inv.page_load = current_load;

  bool json_body = true;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter it;
    soup_message_headers_iter_init(&it, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&it, &name, &value)) {
      std::string lower = name;
      for (char& c : lower) c = static_cast<char>(g_ascii_tolower(c));
      if (lower == "content-type") {
        json_body = std::string_view(value).substr(0, 16) == "application/json";
        continue;
      }
      if (lower == kPageLoadHeader) {
        const std::string_view text(value);
        std::uint64_t load = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), load);
        if (ec == std::errc() && end == text.data() + text.size() && load != 0) {
          inv.page_load = load;
        }
        continue;
      }
      inv.headers[lower] = value;
    }
  }
  Bytes body = read_body(request);

  g_object_ref(request);
  // Answers on the main thread, where WebKit lives; may be called from any thread, after the
  // worker moved on (a command that waits on the network answers later).
  auto answer = [request](Reply reply) {
    auto pending = std::make_unique<Pending>(pending_of(request, reply));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          std::unique_ptr<Pending> out(static_cast<Pending*>(p));
          finish(out->request, out->status, out->content_type, std::move(out->body), true);
          g_object_unref(out->request);
          return G_SOURCE_REMOVE;
        },
        pending.release(), nullptr);
  };
  bridge->pool->post(
      [bridge, answer, inv = std::move(inv), body = std::move(body), json_body]() mutable {
        if (json_body) {
          inv.args =
              body.empty() ? Json::object() : Json::parse(body.begin(), body.end(), nullptr, false);
          if (inv.args.is_discarded() || !inv.args.is_object()) {
            return answer(Reply::error("invalid command arguments: expected a JSON object"));
          }
        } else {
          inv.body = std::move(body);
        }
        bridge->router->dispatch_async(inv, answer);
        // A body may be a password (Argon2id); what a command needs of it, it has copied by now.
        wipe(body);
        wipe(inv.body);
      });
}

}  // namespace

std::string command_from_uri(const char* uri) {
  if (uri == nullptr) return {};
  std::string_view s(uri);
  if (s.substr(0, kCommandPrefix.size()) != kCommandPrefix) return {};
  s.remove_prefix(kCommandPrefix.size());
  if (auto q = s.find_first_of("?#"); q != std::string_view::npos) s = s.substr(0, q);
  char* decoded = g_uri_unescape_segment(s.data(), s.data() + s.size(), nullptr);
  std::string out = decoded ? decoded : "";
  g_free(decoded);
  return out;
}

void install_schemes(WebKitWebContext* context, Bridge* bridge) {
  webkit_web_context_register_uri_scheme(context, std::string(kAppScheme).c_str(), serve_asset,
                                         bridge, nullptr);
  const std::string command_scheme(kCommandScheme);
  webkit_web_context_register_uri_scheme(context, command_scheme.c_str(), serve_command, bridge,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAppScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_secure(security, command_scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, command_scheme.c_str());
}

}  // namespace pemra
