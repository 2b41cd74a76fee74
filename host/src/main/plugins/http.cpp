/*
 * Runs the page's HTTP requests in steps joined by ids. A client config, from the arguments or a
 * header, is checked and turned into a transfer, which waits in the requests map. Sending it moves
 * it to the bodies map under a new id once the response head arrives, and chunks are read from
 * there until the end, an error or a cancel removes it. The send and read callbacks lock the same
 * mutex as the commands, so calls into the client are made with the mutex released.
 */
#include "main/plugins/http.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "main/json_depth.h"
#include "main/plugin_base.h"
#include "main/plugins/args.h"
#include "main/plugins/fs.h"

namespace pemra {
namespace {

bool is_token(std::string_view s) {
  static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
  // An empty string is refused explicitly, since all_of holds for an empty range.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || extra.find(c) != std::string_view::npos;
  });
}

// A line break in a value could start another header line. An empty value is allowed.
bool is_header_value(std::string_view s) {
  return std::none_of(s.begin(), s.end(),
                      [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// A request's body, in either form: GET and HEAD carry none.
std::optional<std::string> take_body(Bytes bytes, HttpRequest* out) {
  if (out->method == "GET" || out->method == "HEAD")
    return "a " + out->method + " request cannot have a body";
  out->body = std::move(bytes);
  return std::nullopt;
}

// Fills the request field by field and returns the first error, leaving the request partly filled;
// the caller then drops it. Optional fields that are absent or null leave the request's own
// defaults in place.
std::optional<std::string> parse_client_config(const Json& args, HttpRequest* out) {
  const auto it = args.is_object() ? args.find("clientConfig") : args.end();
  if (!args.is_object() || it == args.end() || !it->is_object()) {
    return std::string("missing required argument: clientConfig");
  }
  const Json& c = *it;
  bool present = false;
  std::string method = "GET";
  if (auto err = args::optional_string(c, "method", &method, &present)) return err;
  if (!present) method = "GET";
  if (!is_token(method)) return "invalid method: " + method;
  // Known methods are accepted in any letter case and stored in capitals: "post" becomes "POST".
  // Others keep their spelling. This has to come before the body is taken, because take_body
  // compares against "GET" and "HEAD" in capitals.
  std::string upper = method;
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  for (std::string_view known : {"DELETE", "GET", "HEAD", "OPTIONS", "POST", "PUT", "PATCH"}) {
    if (upper == known) method = upper;
  }
  out->method = method;
  if (auto err = args::string(c, "url", &out->url)) return err;

  if (const auto h = c.find("headers"); h != c.end() && !h->is_null()) {
    if (!h->is_array())
      return std::string("invalid headers: expected a list of [name, value] pairs");
    for (const auto& pair : *h) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
        return std::string("invalid headers: expected a list of [name, value] pairs");
      }
      const auto name = pair[0].get<std::string>();
      const auto value = pair[1].get<std::string>();
      if (!is_token(name)) return "invalid header name: " + name;
      if (!is_header_value(value)) return "invalid value of header " + name;
      // Appended one by one, so order is kept and a name given twice is sent on as two entries.
      out->headers.emplace_back(name, value);
    }
  }
  if (const auto d = c.find("data"); d != c.end() && !d->is_null()) {
    Bytes body;
    if (auto err = args::bytes(*d, "data", &body)) return err;
    // The field's presence counts, not its length: an empty list with GET is refused too.
    if (auto err = take_body(std::move(body), out)) return err;
  }
  if (const auto m = c.find("maxRedirections"); m != c.end() && !m->is_null()) {
    if (!m->is_number_integer() || m->get<std::int64_t>() < 0) {
      return std::string("invalid maxRedirections: expected a non-negative integer");
    }
    // Capped before the cast, so a huge number cannot overflow the int: 50 becomes 20, 5 stays 5.
    out->max_redirections = static_cast<int>(std::min<std::int64_t>(m->get<std::int64_t>(), 20));
  }
  if (const auto t = c.find("connectTimeout"); t != c.end() && !t->is_null()) {
    if (!t->is_number_integer() || t->get<std::int64_t>() < 0) {
      return std::string("invalid connectTimeout: expected milliseconds");
    }
    // The cap is one day: 24 * 60 * 60 * 1000 milliseconds.
    out->connect_timeout_ms =
        static_cast<long>(std::min<std::int64_t>(t->get<std::int64_t>(), 86'400'000));
  }
  // Refused aloud rather than ignored, so the page does not believe such an option took effect.
  // Null counts as not given.
  for (const char* unsupported : {"proxy", "danger"}) {
    if (const auto x = c.find(unsupported); x != c.end() && !x->is_null()) {
      return std::string("the option ") + unsupported + " is not supported";
    }
  }
  return std::nullopt;
}

// The form with the body raw: the client config (without `data`) as URI-encoded JSON text.
std::optional<std::string> raw_client_config(std::string_view header, const Bytes& body,
                                             HttpRequest* out) {
  const auto text = uri_component_decode(header);
  if (!text) return std::string("invalid header client-config: malformed URI encoding");
  Json config = Json::parse(*text, nullptr, false);
  if (config.is_discarded() || !config.is_object())
    return std::string("invalid header client-config: expected a JSON object");
  if (!nested_within(config)) return std::string("invalid header client-config: nested too deeply");
  // Two sources for one body would be ambiguous, so the header may not bring its own.
  if (const auto d = config.find("data"); d != config.end() && !d->is_null())
    return std::string("invalid header client-config: the body travels as the raw body");
  // Wrapped as the argument form expects it, so both forms pass through the same checks.
  if (auto err = parse_client_config(Json{{"clientConfig", std::move(config)}}, out)) return err;
  // Taken last, once the method is known. An empty raw body means no body, which is what lets GET
  // and HEAD use this form.
  if (!body.empty()) return take_body(body, out);
  return std::nullopt;
}

// Statuses whose responses have no body; the page never reads or cancels one.
bool has_no_body(long status) {
  return status == 101 || status == 103 || status == 204 || status == 205 || status == 304;
}

class HttpPlugin final : public Plugin {
 public:
  HttpPlugin(UrlScope scope, HttpClient::Options options) : client_(std::move(scope), options) {}

  std::string_view name() const override { return "http"; }
  bool has_command(std::string_view c) const override {
    return c == "fetch" || c == "fetch_send" || c == "fetch_read_body" || c == "fetch_cancel" ||
           c == "fetch_cancel_body";
  }

  // The blocking form goes through call_async as well, so the commands are implemented once.
  Reply call(std::string_view command, const Invoke& inv) override {
    return wait_for_answer(*this, command, inv);
  }

  void call_async(std::string_view command, const Invoke& inv,
                  std::function<void(Reply)> done) override {
    // Handled before the id is read, because it is the one command that has none: it creates the
    // id.
    if (command == "fetch") return done(fetch(inv));
    std::uint32_t rid = 0;
    if (auto err = args::uint32(inv.args, "rid", &rid)) return done(Reply::error(*err));
    if (command == "fetch_send") return send(rid, std::move(done));
    if (command == "fetch_read_body") return read_body(rid, std::move(done));
    if (command == "fetch_cancel") return done(cancel_request(rid));
    if (command == "fetch_cancel_body") return done(cancel_body(rid));
    done(Reply::error("unknown command: plugin:http|" + std::string(command)));
  }

 private:
  struct Request {
    std::shared_ptr<HttpTransfer> transfer;
    // Set when the send starts and not reset; cancel_request reads it to learn whether the client
    // has anything to abort.
    bool sending = false;
  };

  Reply fetch(const Invoke& inv) {
    HttpRequest request;
    if (const auto h = inv.headers.find("client-config"); h != inv.headers.end()) {
      // The body as the raw request body, the rest in a header: a JSON array of numbers costs
      // the page and this side far more than the bytes themselves (a push body is 200 KB, an
      // attachment 10 MB).
      if (auto err = raw_client_config(h->second, inv.body, &request)) return Reply::error(*err);
    } else if (auto err = parse_client_config(inv.args, &request)) {
      return Reply::error(*err);
    }
    // Yields either a transfer or the text of an error. Nothing is stored on an error, so no id is
    // used up.
    auto transfer = client_.create(std::move(request));
    if (auto* err = std::get_if<std::string>(&transfer)) return Reply::error(*err);
    std::lock_guard lock(mutex_);
    const std::uint32_t rid = next_rid_++;
    requests_[rid] = Request{std::get<std::shared_ptr<HttpTransfer>>(std::move(transfer)), false};
    return Reply::json(rid);
  }

  void send(std::uint32_t rid, std::function<void(Reply)> done) {
    std::shared_ptr<HttpTransfer> transfer;
    {
      std::lock_guard lock(mutex_);
      const auto it = requests_.find(rid);
      if (it == requests_.end())
        return done(Reply::error("unknown request id " + std::to_string(rid)));
      if (it->second.sending)
        return done(Reply::error("request " + std::to_string(rid) + " is already sent"));
      // Tested and set under one lock, so of two sends for the same id one goes out and the other
      // is refused. The entry stays in the map meanwhile, where cancel_request can still find it.
      it->second.sending = true;
      // A shared copy keeps the transfer alive even if a cancel erases the entry during the send.
      transfer = it->second.transfer;
    }
    client_.send(transfer, [this, rid, transfer, done = std::move(done)](auto result) {
      std::unique_lock lock(mutex_);
      // Finds nothing when the request was cancelled meanwhile, which is harmless.
      requests_.erase(rid);
      if (auto* err = std::get_if<std::string>(&result)) {
        // Released first, so the page's callback does not run under the lock.
        lock.unlock();
        return done(Reply::error(*err));
      }
      const auto& head = std::get<HttpResponseHead>(result);
      // Drawn even when no body is kept, so the reply has the same shape for each status; reading
      // that id answers that it is unknown. After a fetch that got 1, the first body gets 2.
      const std::uint32_t body_rid = next_rid_++;
      // A body that cannot exist is over at once: nothing waits for a read that never comes.
      const bool keep = !has_no_body(head.status);
      if (keep) bodies_[body_rid] = transfer;
      lock.unlock();
      if (!keep) client_.cancel(transfer);
      Json headers = Json::array();
      // Sent as a list of pairs, not as an object, so repeated names such as set-cookie survive.
      for (const auto& [k, v] : head.headers) headers.push_back(Json::array({k, v}));
      done(Reply::json({{"status", head.status},
                        {"statusText", head.status_text},
                        {"url", head.url},
                        {"headers", std::move(headers)},
                        {"rid", body_rid}}));
    });
  }

  void read_body(std::uint32_t rid, std::function<void(Reply)> done) {
    std::shared_ptr<HttpTransfer> transfer;
    {
      std::lock_guard lock(mutex_);
      const auto it = bodies_.find(rid);
      if (it == bodies_.end())
        return done(Reply::error("unknown response body id " + std::to_string(rid)));
      // Copied, not moved: the entry must stay for the reads that follow.
      transfer = it->second;
    }
    client_.read(transfer, [this, rid, done = std::move(done)](BodyChunk chunk) {
      if (chunk.error || chunk.end) {
        std::lock_guard lock(mutex_);
        bodies_.erase(rid);  // the body is over: a later read is an unknown id
      }
      if (chunk.error) return done(Reply::error(*chunk.error));
      // The flag goes behind the data: a last chunk of 3 bytes becomes 4 bytes ending in 1, and an
      // end without data is the single byte 1.
      chunk.data.push_back(chunk.end ? 1 : 0);
      done(Reply::bytes(std::move(chunk.data)));
    });
  }

  Reply cancel_request(std::uint32_t rid) {
    Request request;
    {
      std::lock_guard lock(mutex_);
      const auto it = requests_.find(rid);
      if (it == requests_.end()) return Reply::error("unknown request id " + std::to_string(rid));
      // Taken out of the map under the lock and acted on after it, so a second cancel of the same
      // id finds nothing and answers an error.
      request = std::move(it->second);
      requests_.erase(it);
    }
    // Not sent yet: dropping it is all; on its way: the waiting send fails with "Request
    // cancelled".
    if (request.sending) client_.cancel(request.transfer);
    return Reply::json(nullptr);
  }

  Reply cancel_body(std::uint32_t rid) {
    std::shared_ptr<HttpTransfer> transfer;
    {
      std::lock_guard lock(mutex_);
      const auto it = bodies_.find(rid);
      if (it == bodies_.end())
        return Reply::error("unknown response body id " + std::to_string(rid));
      // Removed before the client is told, so no new read can find the body while it is being
      // cancelled.
      transfer = std::move(it->second);
      bodies_.erase(it);
    }
    client_.cancel(transfer);
    return Reply::json(nullptr);
  }

  std::mutex mutex_;
  // Shared by both maps, so a request id and a body id differ. These ids are the plugin's own and
  // are not entries of the table that plugin:resources closes.
  std::uint32_t next_rid_ = 1;
  std::map<std::uint32_t, Request> requests_;
  std::map<std::uint32_t, std::shared_ptr<HttpTransfer>> bodies_;
  HttpClient client_;  // last: its thread stops before the maps go
};

}  // namespace

// Uses the client's default options.
std::unique_ptr<Plugin> make_http_plugin(UrlScope scope) {
  return make_http_plugin(std::move(scope), {});
}

std::unique_ptr<Plugin> make_http_plugin(UrlScope scope, HttpClient::Options options) {
  return std::make_unique<HttpPlugin>(std::move(scope), options);
}

}  // namespace pemra
