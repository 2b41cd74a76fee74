#include "main/bridge_gtk.h"

#include <fcntl.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "main/base64.h"
#include "main/kept_buffers.h"
#include "main/log.h"
#include "main/reply_stream.h"
#include "main/shared_bytes.h"
#include "main/wipe.h"

namespace pemra {
namespace {

constexpr std::string_view kCommandPrefix = "pemra-ipc://localhost/";
constexpr std::string_view kPagePrefix = "pemra://localhost/";
// A select's rows (sql_tx/row.h), which the page decodes into row objects.
constexpr const char* kRowsContentType = "application/vnd.pemra.rows";
// The page load a command comes from, as the page learnt it (lower case).
constexpr std::string_view kPageLoadHeader = "pemra-page-load";
// The number of a held reply the page collects (lower case).
constexpr std::string_view kHeldReplyHeader = "pemra-reply";
// The length of a raw body, as the page states it (lower case): WebKit hands the body over as a
// stream of unknown length and sends no Content-Length.
constexpr std::string_view kBodyLengthHeader = "pemra-body-length";
// The most a stated body length reserves: a larger body still arrives whole, read piece by piece.
constexpr std::size_t kMaxStatedBody = std::size_t{1} << 30;
// The largest JSON arguments parsed on the main thread, for a command it may answer at once.
constexpr std::size_t kAnswerNowArgs = 64 * 1024;
// The script-message channel of the small commands.
constexpr const char* kMessageChannel = "pemraIpc";
// The largest rows a message's reply carries in its text (as base64): a reply's text carries no
// bytes, and larger rows are held for the page to collect, with a fetch that costs about two
// messages' round trips.
constexpr std::size_t kMessageRows = 64 * 1024;
// Rows from this size on go through the page's reply ring when it has one (reply_ring.h): a reply's
// text of more than 4 KiB is carried out of line, and a smaller one costs less as text.
constexpr std::size_t kRingRowsFrom = 2 * 1024;

void finish(WebKitURISchemeRequest* request, int status, std::string_view content_type, Bytes body,
            bool cross_origin, const std::string* policy = nullptr) {
  const gint64 length = static_cast<gint64>(body.size());
  GInputStream* stream = reply_stream_new(std::move(body));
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
  std::optional<Bytes> bytes;
  if (asset && bridge->prefetched) bytes = bridge->prefetched->take(path);
  if (asset && !bytes) bytes = bridge->assets->get(path);
  if (!bytes) {
    finish(request, 404, "text/plain; charset=utf-8", text_bytes("not found: " + path), false,
           &bridge->content_security_policy);
    return;
  }
  finish(request, 200, asset->mime, std::move(*bytes), false, &bridge->content_security_policy);
}

// Only the page of our own scheme in window "main" may call.
bool is_main_page(const Bridge* bridge, WebKitWebView* view) {
  if (view == nullptr || view != bridge->main_view) return false;
  const char* uri = webkit_web_view_get_uri(view);
  return uri != nullptr && std::string_view(uri).substr(0, kPagePrefix.size()) == kPagePrefix;
}

std::string refusal(const std::string& cmd) {
  return "command " + cmd + " refused: only the app's own page in window \"main\" may call";
}

// The whole body in one buffer, read straight into it. With the length the page stated, the buffer
// has the body's size from the start: each fresh page of memory costs a fault, so a buffer that
// doubled its way up to 5 MiB touched three times the body's size and copied it as often. Without
// it (or when the body is longer after all) the buffer starts small and doubles.
Bytes read_body(WebKitURISchemeRequest* request, std::size_t stated) {
  Bytes body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (stream == nullptr) return body;
  std::size_t size = 0;
  // One byte more than stated, so that a body of exactly the stated length ends on a short read.
  body = kept_buffers::take(stated > 0 ? std::min(stated, kMaxStatedBody) + 1 : 16 * 1024);
  for (;;) {
    gsize got = 0;
    GError* error = nullptr;
    const bool read = g_input_stream_read_all(stream, body.data() + size, body.size() - size, &got,
                                              nullptr, &error);
    size += got;
    if (!read) {
      log::warn(log::kHostTarget, std::string("reading a command body failed: ") + error->message);
      g_error_free(error);
      break;
    }
    if (size < body.size()) break;  // a short read is the end
    body.resize(body.size() * 2);
  }
  body.resize(size);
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
  SharedReplyFiles::File shared;  // the body as a memory file, for a page that takes shared replies
};

Pending pending_of(WebKitURISchemeRequest* request, Reply& r) {
  switch (r.kind) {
    case Reply::Kind::Json:
      return {request, 200, "application/json", text_bytes(r.value.dump()), {}};
    case Reply::Kind::Bytes:
      return {request, 200, "application/octet-stream", std::move(r.data), {}};
    case Reply::Kind::Rows:
      return {request, 200, kRowsContentType, std::move(r.data), {}};
    case Reply::Kind::Error:
      break;
  }
  return {request, 500, "text/plain; charset=utf-8", text_bytes(r.message), {}};
}

bool is_shared_kind(const char* content_type) {
  return std::strcmp(content_type, kRowsContentType) == 0 ||
         std::strcmp(content_type, "application/octet-stream") == 0;
}

// For a page that takes shared replies: a large byte or row reply as a memory file, written on
// the answering thread (the copy into it is the transfer's one copy).
void share_if_large(Bridge* bridge, Pending& out, bool page_takes_shared) {
  if (!page_takes_shared || out.status != 200 || !is_shared_kind(out.content_type) ||
      out.body.size() < shared_bytes::kSharedFrom)
    return;
  out.shared = bridge->shared_replies.fill(out.body, bridge->router->current_page_load());
}

// A reply as it goes out, made ready on the thread that answered.
std::unique_ptr<Pending> pending_reply(Bridge* bridge, WebKitURISchemeRequest* request,
                                       bool takes_shared, Reply& reply) {
  auto pending = std::make_unique<Pending>(pending_of(request, reply));
  share_if_large(bridge, *pending, takes_shared);
  return pending;
}

// Finishes `request` with `out`, through a memory file when one was made and the page takes it,
// else through the stream. Main thread; takes the request's reference.
void finish_pending(Bridge* bridge, std::unique_ptr<Pending> out) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(out->request);
  // The page gets a copy of the descriptor; the host keeps the file to write again once the page
  // has read it (a file not lent is closed: the page may hold it still).
  const int sent = out->shared.fd < 0 || !is_main_page(bridge, view)
                       ? -1
                       : fcntl(out->shared.fd, F_DUPFD_CLOEXEC, 0);
  if (sent < 0) {
    if (out->shared.fd >= 0) close(out->shared.fd);
    finish(out->request, out->status, out->content_type, std::move(out->body), true);
    g_object_unref(out->request);
    return;
  }
  const std::size_t size = out->body.size();
  send_shared_reply(view, sent, size,
                    [bridge, out = std::shared_ptr<Pending>(std::move(out))](std::string token) {
                      if (token.empty()) {
                        close(out->shared.fd);
                        finish(out->request, out->status, out->content_type, std::move(out->body),
                               true);
                      } else {
                        bridge->shared_replies.lend(token, out->shared);
                        const bool rows = std::strcmp(out->content_type, kRowsContentType) == 0;
                        const std::string type = std::string(shared_bytes::kReplyContentType) +
                                                 (rows ? "; kind=rows" : "; kind=bytes");
                        finish(out->request, 200, type, text_bytes(token), true);
                        // After the token is on its way: giving the buffer back wipes it, which
                        // for a large reply is time the page need not wait.
                        kept_buffers::give(std::move(out->body));
                      }
                      g_object_unref(out->request);
                    });
}

std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

std::optional<std::uint64_t> positive_number(std::string_view text) {
  const auto n = number(text);
  return n && *n > 0 ? n : std::nullopt;
}

// A short read answered here, on the main thread: handing it to a worker and its answer back to
// this thread cost two wakes of a sleeping thread, more than such a read takes. Its arguments,
// once parsed here, go on with it when it goes the ordinary way after all (`json_body` turns
// false and `body` is emptied).
std::optional<Reply> answer_now(Bridge* bridge, Invoke& inv, Bytes& body, bool& json_body) {
  if (!json_body || body.size() > kAnswerNowArgs || !bridge->router->answers_now(inv.cmd))
    return std::nullopt;
  Json args = body.empty() ? Json::object() : Json::parse(body.begin(), body.end(), nullptr, false);
  if (args.is_discarded() || !args.is_object()) return std::nullopt;
  inv.args = std::move(args);
  wipe(body);
  kept_buffers::give(std::move(body));
  body = Bytes();
  json_body = false;
  return bridge->router->dispatch_now(inv);
}

// Answers a command on a worker, from arguments that are JSON text (empty: none) or a raw body.
void run_command(Bridge* bridge, Invoke inv, Bytes body, bool json_body,
                 std::function<void(Reply)> answer) {
  bridge->pool->post([bridge, answer = std::move(answer), inv = std::move(inv),
                      body = std::move(body), json_body]() mutable {
    if (json_body) {
      inv.args =
          body.empty() ? Json::object() : Json::parse(body.begin(), body.end(), nullptr, false);
      if (inv.args.is_discarded() || !inv.args.is_object()) {
        wipe(body);
        return answer(Reply::error("invalid command arguments: expected a JSON object"));
      }
    } else {
      inv.body.swap(body);
    }
    bridge->router->dispatch_async(inv, answer);
    // A body may be a password (Argon2id); what a command needs of it, it has copied by now.
    Bytes& held = json_body ? body : inv.body;
    wipe(held);
    kept_buffers::give(std::move(held));
  });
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
  if (!is_main_page(bridge, webkit_uri_scheme_request_get_web_view(request))) {
    finish(request, 403, "text/plain; charset=utf-8", text_bytes(refusal(inv.cmd)), true);
    return;
  }
  inv.webview_label = std::string(kMainLabel);
  inv.origin = std::string(kAppOrigin);
  const std::uint64_t current_load = bridge->router->current_page_load();
  inv.page_load = current_load;

  bool json_body = true;
  std::optional<std::uint64_t> held;
  std::size_t stated_body = 0;
  bool takes_shared = false;
  std::optional<std::string> shared_body;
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
        if (auto load = positive_number(value)) inv.page_load = *load;
        continue;
      }
      if (lower == kHeldReplyHeader) {
        held = positive_number(value);
        continue;
      }
      if (lower == kBodyLengthHeader) {
        stated_body = positive_number(value).value_or(0);
        continue;
      }
      if (lower == shared_bytes::kAcceptHeader) {
        takes_shared = true;
        continue;
      }
      if (lower == shared_bytes::kBodyHeader) {
        shared_body = value;
        continue;
      }
      inv.headers[lower] = value;
    }
  }
  if (inv.cmd.empty()) {
    // The reply of a script-message command, collected.
    if (held) {
      auto reply = bridge->held_replies.take(*held, current_load);
      if (!reply) {
        finish(request, 404, "text/plain; charset=utf-8",
               text_bytes("no reply held under " + std::to_string(*held)), true);
      } else {
        g_object_ref(request);
        auto out = std::make_unique<Pending>(
            Pending{request, 200, reply->content_type, std::move(reply->body), {}});
        share_if_large(bridge, *out, takes_shared);
        finish_pending(bridge, std::move(out));
      }
      return;
    }
    // The page asks for its load's number once, before its first command (the number changes on
    // this thread when a load commits, so a new page always learns its own).
    finish(request, 200, "application/json", text_bytes(std::to_string(current_load)), true);
    return;
  }
  Bytes body;
  if (shared_body) {
    auto taken = bridge->shared_bodies.take(*shared_body, current_load);
    if (!taken) {
      finish(request, 500, "text/plain; charset=utf-8",
             text_bytes("command " + inv.cmd + ": no shared body held under that token"), true);
      return;
    }
    body = std::move(*taken);
  } else {
    body = read_body(request, stated_body);
  }

  if (auto reply = answer_now(bridge, inv, body, json_body)) {
    g_object_ref(request);
    finish_pending(bridge, pending_reply(bridge, request, takes_shared, *reply));
    return;
  }

  g_object_ref(request);
  // Answers on the main thread, where WebKit lives; may be called from any thread, after the
  // worker moved on (a command that waits on the network answers later).
  auto answer = [bridge, request, takes_shared](Reply reply) {
    auto pending = pending_reply(bridge, request, takes_shared, reply);
    struct Delivery {
      Bridge* bridge;
      std::unique_ptr<Pending> out;
    };
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          std::unique_ptr<Delivery> d(static_cast<Delivery*>(p));
          finish_pending(d->bridge, std::move(d->out));
          return G_SOURCE_REMOVE;
        },
        new Delivery{bridge, std::move(pending)}, nullptr);
  };
  run_command(bridge, std::move(inv), std::move(body), json_body, std::move(answer));
}

// The answer to one script-message command, on its way to the main thread: text for JSON and
// errors (written on the answering thread, as for the command scheme), bytes to hold otherwise.
struct MessageAnswer {
  Bridge* bridge = nullptr;
  WebKitScriptMessageReply* reply = nullptr;
  JSCContext* context = nullptr;
  std::uint64_t load = 0;
  std::string text;
  const char* content_type = nullptr;  // set when the answer is bytes to hold
  Bytes data;
  // Rows in `data` for the reply ring of this generation, as text when it has no room.
  std::uint64_t ring_generation = 0;
};

// "S<generation> <number> <offset> <size>": the rows are in the page's reply ring.
std::string ring_text(std::uint64_t generation, const ReplyRing::Region& r) {
  return "S" + std::to_string(generation) + " " + std::to_string(r.seq) + " " +
         std::to_string(r.offset) + " " + std::to_string(r.size);
}

std::string base64_rows(const Bytes& rows) {
  std::string text;
  text.reserve(1 + (rows.size() + 2) / 3 * 4);
  text = "R";
  append_base64(rows, text);
  return text;
}

gboolean deliver_message_answer(gpointer p) {
  std::unique_ptr<MessageAnswer> out(static_cast<MessageAnswer*>(p));
  if (out->content_type != nullptr) {
    const std::uint64_t id =
        out->bridge->held_replies.hold({out->load, out->content_type, std::move(out->data)});
    out->text = "H" + std::to_string(id);
  } else if (out->ring_generation != 0) {
    const auto region = out->bridge->reply_ring.write(out->ring_generation, out->data);
    out->text = region ? ring_text(out->ring_generation, *region) : base64_rows(out->data);
  }
  GBytes* bytes = g_bytes_new(out->text.data(), out->text.size());
  JSCValue* value = jsc_value_new_string_from_bytes(out->context, bytes);
  g_bytes_unref(bytes);
  webkit_script_message_reply_return_value(out->reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(out->reply);
  g_object_unref(out->context);
  return G_SOURCE_REMOVE;
}

// `ring`: the generation of the reply ring the page has (0: none).
void answer_message(Bridge* bridge, WebKitScriptMessageReply* reply, JSCContext* context,
                    std::uint64_t load, std::uint64_t ring, Reply r) {
  auto out = std::make_unique<MessageAnswer>();
  out->bridge = bridge;
  out->reply = reply;
  out->context = context;
  out->load = load;
  switch (r.kind) {
    case Reply::Kind::Json:
      out->text = "J" + r.value.dump();
      break;
    case Reply::Kind::Error:
      out->text = "E" + r.message;
      break;
    case Reply::Kind::Bytes:
      out->content_type = "application/octet-stream";
      out->data = std::move(r.data);
      break;
    case Reply::Kind::Rows:
      if (ring != 0 && r.data.size() >= kRingRowsFrom && r.data.size() <= kMessageRows) {
        // Written where the ring lives, on the main thread.
        out->ring_generation = ring;
        out->data = std::move(r.data);
        break;
      }
      if (r.data.size() <= kMessageRows) {
        out->text = base64_rows(r.data);
        break;
      }
      out->content_type = kRowsContentType;
      out->data = std::move(r.data);
      break;
  }
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, deliver_message_answer, out.release(),
                             nullptr);
}

// The page's word "<generation> <taken>" on its reply ring: every region up to number <taken> is
// read. Answers the generation, when it is the ring's current one (else 0: the page has no ring
// the host can write into).
std::uint64_t ring_taken(ReplyRing& ring, std::string_view state) {
  const auto gap = state.find(' ');
  const auto generation = positive_number(state.substr(0, gap));
  const auto taken = gap == std::string_view::npos ? std::nullopt : number(state.substr(gap + 1));
  if (!generation || !taken || *generation != ring.generation()) return 0;
  ring.taken(*generation, *taken);
  return *generation;
}

gboolean on_command_message(WebKitUserContentManager*, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer data) {
  auto* bridge = static_cast<Bridge*>(data);
  const std::uint64_t current_load = bridge->router->current_page_load();
  JSCContext* context = jsc_value_get_context(value);
  g_object_ref(context);
  webkit_script_message_reply_ref(reply);
  gchar* raw = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  const std::string_view text = raw != nullptr ? raw : "";
  const auto first = text.find('\n');
  const auto second = first == std::string_view::npos ? first : text.find('\n', first + 1);
  Invoke inv;
  if (second != std::string_view::npos) {
    inv.cmd = std::string(text.substr(first + 1, second - first - 1));
  }
  std::optional<std::string> refused;
  if (second == std::string_view::npos) {
    refused = "invalid command message";
  } else if (!is_main_page(bridge, bridge->main_view)) {
    refused = refusal(inv.cmd);
  }
  // "<page load>" or, from a page with a reply ring, "<page load> <generation> <taken>".
  std::string_view head = second == std::string_view::npos ? "" : text.substr(0, first);
  std::uint64_t ring = 0;
  if (const auto space = head.find(' '); space != std::string_view::npos) {
    if (!refused) ring = ring_taken(bridge->reply_ring, head.substr(space + 1));
    head = head.substr(0, space);
  }
  const std::uint64_t load = refused ? current_load : positive_number(head).value_or(current_load);
  if (refused || inv.cmd.empty()) {
    g_free(raw);
    answer_message(bridge, reply, context, load, 0,
                   refused ? Reply::error(std::move(*refused)) : Reply::json(current_load));
    return TRUE;
  }
  inv.webview_label = std::string(kMainLabel);
  inv.origin = std::string(kAppOrigin);
  inv.page_load = load;
  Bytes args(text.begin() + static_cast<std::ptrdiff_t>(second) + 1, text.end());
  wipe(raw, text.size());
  g_free(raw);
  bool json_args = true;
  if (auto now = answer_now(bridge, inv, args, json_args)) {
    answer_message(bridge, reply, context, load, ring, std::move(*now));
    return TRUE;
  }
  run_command(bridge, std::move(inv), std::move(args), json_args,
              [bridge, reply, context, load, ring](Reply r) {
                answer_message(bridge, reply, context, load, ring, std::move(r));
              });
  return TRUE;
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

std::uint64_t HeldReplies::hold(Held reply) {
  held_.emplace(++next_, std::move(reply));
  return next_;
}

std::optional<HeldReplies::Held> HeldReplies::take(std::uint64_t id, std::uint64_t current_load) {
  for (auto it = held_.begin(); it != held_.end();) {
    it = it->second.load < current_load ? held_.erase(it) : std::next(it);
  }
  auto it = held_.find(id);
  if (it == held_.end()) return std::nullopt;
  Held reply = std::move(it->second);
  held_.erase(it);
  return reply;
}

void install_command_messages(WebKitUserContentManager* content, Bridge* bridge) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageChannel,
                                                                         nullptr);
  g_signal_connect(content,
                   (std::string("script-message-with-reply-received::") + kMessageChannel).c_str(),
                   G_CALLBACK(on_command_message), bridge);
}

void install_shared_bytes(WebKitWebView* view, Bridge* bridge) {
  install_shared_bodies(view, &bridge->shared_bodies, &bridge->shared_replies, &bridge->reply_ring,
                        [bridge, view]() -> std::optional<std::uint64_t> {
                          if (!is_main_page(bridge, view)) return std::nullopt;
                          return bridge->router->current_page_load();
                        });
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
