// The command router: every command of the page, from the web view or the harness, passes through
// `Router::dispatch`. The five transaction names go to the installed invoke handler; names of the
// form "plugin:<name>|<command>" go to the registered plugin of that name after the access check;
// everything else is refused.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "main/command.h"
#include "main/executor.h"

namespace pemra {

inline constexpr std::array<std::string_view, 5> kTransactionCommands = {
    "sql_transaction_begin", "sql_transaction_execute", "sql_transaction_select",
    "sql_transaction_commit", "sql_transaction_rollback"};

// The page's own origin; only pages served from it may call.
inline constexpr std::string_view kAppScheme = "pemra";
inline constexpr std::string_view kAppOrigin = "pemra://localhost";
// The scheme the page sends its commands to (pemra-ipc://localhost/<command>).
inline constexpr std::string_view kCommandScheme = "pemra-ipc";
inline constexpr std::string_view kCommandOrigin = "pemra-ipc://localhost";
inline constexpr std::string_view kMainLabel = "main";
// The answer to a command of a page load that a reload or navigation has replaced.
inline constexpr std::string_view kPageReloaded = "page was reloaded";

bool is_transaction_command(std::string_view cmd);

struct PluginCommand {
  std::string_view plugin;
  std::string_view command;
};
// "plugin:<name>|<command>" with both parts non-empty, else nothing.
std::optional<PluginCommand> parse_plugin_command(std::string_view cmd);

using CommandHandler = std::function<Reply(const Invoke&)>;
// Answers through `done`, exactly once, from any thread.
using AsyncCommandHandler = std::function<void(const Invoke&, std::function<void(Reply)> done)>;
// Returns the refusal text, or nothing when the command may run.
using AccessCheck = std::function<std::optional<std::string>(
    const Invoke& inv, std::string_view plugin, std::string_view command)>;

// Until the capability table is installed: only window "main" of the app's own origin may call.
std::optional<std::string> default_access_check(const Invoke& inv, std::string_view plugin,
                                                std::string_view command);

class Router {
 public:
  Router();

  // Set-up (single-threaded, before the first dispatch).
  void set_invoke_handler(CommandHandler handler);
  void set_invoke_handler(AsyncCommandHandler handler);
  void add_plugin(std::unique_ptr<Plugin> plugin);  // registration order is kept
  void set_access_check(AccessCheck check);
  // Called with the number of each new page load (see `page_loaded`).
  void add_page_load_listener(std::function<void(std::uint64_t)> listener);

  // Managed state by type, as shared by plugins and the invoke handler (e.g. TxState).
  template <typename T>
  void manage(std::shared_ptr<T> value) {
    managed_[std::type_index(typeid(T))] = std::move(value);
  }
  template <typename T>
  std::shared_ptr<T> state() const {
    auto it = managed_.find(std::type_index(typeid(T)));
    return it == managed_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

  // Calls every plugin's `initialise` in registration order; the first failure stops and is
  // returned.
  std::optional<std::string> initialise_plugins();

  Plugin* find_plugin(std::string_view name) const;
  const std::vector<std::unique_ptr<Plugin>>& plugins() const { return plugins_; }

  // The worker threads of the carrier (web-view bridge or harness) that delivers the commands, for
  // the work of a command that waited without holding one (a statement whose connection came
  // back). Until one is set, and after it is unset, jobs run on the calling thread.
  void set_executor(Executor executor);
  void post(std::function<void()> job) const;
  // Posts through `post`, so it serves pieces made before the carrier sets its executor. The
  // router must outlive it.
  Executor poster() const;

  // Thread-safe once set up. Never throws: a handler's exception becomes an error reply.
  Reply dispatch(const Invoke& inv) const;
  // The same decision, but a plugin that waits (HTTP) answers later through `done`, from any
  // thread, without holding the calling worker. `done` is called exactly once.
  void dispatch_async(const Invoke& inv, std::function<void(Reply)> done) const;

  // Whether `dispatch_now` may ever answer `cmd`: only then is it worth making an invocation ready
  // for it on a thread that must not wait (the web view's main loop).
  bool answers_now(std::string_view cmd) const;
  // The same decision as `dispatch`, answered at once on the calling thread when the plugin can
  // (a read on a free connection, given up past a short time). Nothing when it cannot, and
  // nothing for a command that is refused: `dispatch_async` then answers it as usual.
  std::optional<Reply> dispatch_now(const Invoke& inv) const;

  // Page loads are numbered from 1. `begin_page_load` makes a new load the current one (from then
  // on every command of an earlier load is refused) and answers its number; cheap, for the thread
  // that sees the load happen. `page_loaded` then tells the listeners (which may wait on locks).
  std::uint64_t begin_page_load() const;
  void page_loaded(std::uint64_t load) const;
  // Both at once (the harness's "reload"); answers the new load's number.
  std::uint64_t page_loaded() const;
  std::uint64_t current_page_load() const { return page_load_.load(); }

 private:
  // Every refusal is answered here; a transaction command or a plugin command that may run
  // yields its handler (plugin null) or its plugin and command name instead.
  std::optional<Reply> route(const Invoke& inv, Plugin** plugin, std::string_view* command) const;

  AsyncCommandHandler invoke_handler_;
  mutable std::mutex executor_mutex_;
  Executor executor_;
  AccessCheck access_check_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> managed_;
  std::vector<std::function<void(std::uint64_t)>> page_load_listeners_;
  mutable std::atomic<std::uint64_t> page_load_{0};
};

}  // namespace pemra
