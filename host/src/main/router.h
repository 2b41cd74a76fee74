// The command router: every command of the page, from the web view or the harness, passes through
// `Router::dispatch`. The five transaction names go to the installed invoke handler; names of the
// form "plugin:<name>|<command>" go to the registered plugin of that name after the access check;
// everything else is refused.
#pragma once

#include <array>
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

bool is_transaction_command(std::string_view cmd);

struct PluginCommand {
  std::string_view plugin;
  std::string_view command;
};
// "plugin:<name>|<command>" with both parts non-empty, else nothing.
std::optional<PluginCommand> parse_plugin_command(std::string_view cmd);

using CommandHandler = std::function<Reply(const Invoke&)>;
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
  void add_plugin(std::unique_ptr<Plugin> plugin);  // registration order is kept
  void set_access_check(AccessCheck check);
  void add_page_load_listener(std::function<void()> listener);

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

  // Thread-safe once set up. Never throws: a handler's exception becomes an error reply.
  Reply dispatch(const Invoke& inv) const;
  // The same decision, but a plugin that waits (HTTP) answers later through `done`, from any
  // thread, without holding the calling worker. `done` is called exactly once.
  void dispatch_async(const Invoke& inv, std::function<void(Reply)> done) const;

  // A new page was loaded into the calling web view (the harness's "reload").
  void page_loaded() const;

 private:
  // The transaction commands and every refusal are answered here; a plugin command that may run
  // yields its plugin and command name instead.
  std::optional<Reply> route(const Invoke& inv, Plugin** plugin, std::string_view* command) const;

  CommandHandler invoke_handler_;
  AccessCheck access_check_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> managed_;
  std::vector<std::function<void()>> page_load_listeners_;
};

}  // namespace pemra
