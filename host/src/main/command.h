// One command from the page and its answer. Every plugin and the transaction service speak in
// these two types; the bridge (web view) and the headless harness only move them across.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace pemra {

using Bytes = std::vector<std::uint8_t>;
// Insertion-ordered: a row object from the database must keep its column order on the way to the
// page. Converts implicitly to and from nlohmann::json where a sorted object is wanted.
using Json = nlohmann::ordered_json;

struct Invoke {
  std::string cmd;                             // "plugin:sql|execute" or "sql_transaction_begin"
  Json args = Json::object();                  // named arguments, camelCase keys
  Bytes body;                                  // raw request body (file contents), else empty
  std::map<std::string, std::string> headers;  // lower-case names, e.g. "path", "options"
  std::string webview_label = "main";          // label of the calling web view
  std::string origin;                          // origin of the calling page
  // The page load the command came from, as the host handed it to that load (0: not stated, for
  // callers inside the host). A superseded load's commands are refused without running.
  std::uint64_t page_load = 0;
};

// Exactly one of a JSON value, raw bytes, the rows of a select (bytes in the form of
// sql_tx/row.h, which the page's transports decode into row objects) or an error text.
struct Reply {
  enum class Kind { Json, Bytes, Rows, Error };
  Kind kind = Kind::Json;
  Json value;
  Bytes data;
  std::string message;

  static Reply json(Json v) {
    Reply r;
    r.value = std::move(v);
    return r;
  }
  static Reply bytes(Bytes b) {
    Reply r;
    r.kind = Kind::Bytes;
    r.data = std::move(b);
    return r;
  }
  static Reply rows(Bytes b) {
    Reply r;
    r.kind = Kind::Rows;
    r.data = std::move(b);
    return r;
  }
  static Reply error(std::string text) {
    Reply r;
    r.kind = Kind::Error;
    r.message = std::move(text);
    return r;
  }
  bool ok() const { return kind != Kind::Error; }
};

// A plugin answers the commands "plugin:<name>|<command>". `call` runs on a worker thread;
// a plugin that must touch GTK hops to the main thread itself.
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  virtual bool has_command(std::string_view command) const = 0;
  virtual Reply call(std::string_view command, const Invoke& inv) = 0;
  // For commands that wait on something outside the process (the network): the answer is handed to
  // `done` later, from any thread, so that the worker is free at once. `done` is called exactly
  // once. By default the command runs through `call` and answers before this returns.
  virtual void call_async(std::string_view command, const Invoke& inv,
                          std::function<void(Reply)> done) {
    done(call(command, inv));
  }
  // Whether `call_now` may answer `command`, so that a carrier makes ready what it needs first.
  virtual bool answers_now(std::string_view) const { return false; }
  // The answer at once, on the calling thread, where the command is quick enough to run there
  // (a short read on a free connection); nothing when it is not, and then the command is
  // dispatched the ordinary way as if this had never been called.
  virtual std::optional<Reply> call_now(std::string_view, const Invoke&) { return std::nullopt; }
  // Runs once at start-up, in registration order, after the single-instance hand-over; an error
  // text stops the start-up (exit code 101).
  virtual std::optional<std::string> initialise() { return std::nullopt; }
};

}  // namespace pemra
