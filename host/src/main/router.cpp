#include "main/router.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <future>
#include <memory>
#include <utility>

#include "main/json_depth.h"
#include "main/log.h"
#include "sqlite/utf8.h"

namespace pemra {
namespace {

// Error texts carry paths, names and messages from outside, and the reply writers take only
// valid UTF-8: stray bytes are replaced so that the error still reaches the page.
Reply writable(Reply reply) {
  if (!reply.ok()) reply.message = sqlite::to_valid_utf8(reply.message);
  return reply;
}

}  // namespace

bool is_transaction_command(std::string_view cmd) {
  return std::find(kTransactionCommands.begin(), kTransactionCommands.end(), cmd) !=
         kTransactionCommands.end();
}

std::optional<PluginCommand> parse_plugin_command(std::string_view cmd) {
  constexpr std::string_view prefix = "plugin:";
  if (cmd.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::string_view rest = cmd.substr(prefix.size());
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == rest.size()) return std::nullopt;
  return PluginCommand{rest.substr(0, bar), rest.substr(bar + 1)};
}

std::optional<std::string> default_access_check(const Invoke& inv, std::string_view,
                                                std::string_view) {
  if (inv.webview_label != kMainLabel) {
    return "command " + inv.cmd + " not allowed on window \"" + inv.webview_label + "\"";
  }
  if (inv.origin != kAppOrigin) {
    return "command " + inv.cmd + " not allowed from origin \"" + inv.origin + "\"";
  }
  return std::nullopt;
}

Router::Router() : access_check_(default_access_check) {}

void Router::set_invoke_handler(CommandHandler handler) {
  invoke_handler_ = [handler = std::move(handler)](
                        const Invoke& inv, std::function<void(Reply)> done) { done(handler(inv)); };
}

void Router::set_invoke_handler(AsyncCommandHandler handler) {
  invoke_handler_ = std::move(handler);
}

void Router::set_executor(Executor executor) {
  std::lock_guard lock(executor_mutex_);
  executor_ = std::move(executor);
}

void Router::post(std::function<void()> job) const {
  {
    std::lock_guard lock(executor_mutex_);
    if (executor_) return executor_(std::move(job));
  }
  job();
}

Executor Router::poster() const {
  return [this](std::function<void()> job) { post(std::move(job)); };
}

void Router::add_plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
}

void Router::set_access_check(AccessCheck check) {
  access_check_ = std::move(check);
}

void Router::add_page_load_listener(std::function<void(std::uint64_t)> listener) {
  page_load_listeners_.push_back(std::move(listener));
}

std::optional<std::string> Router::initialise_plugins() {
  for (const auto& plugin : plugins_) {
    if (auto err = plugin->initialise()) {
      return "plugin " + std::string(plugin->name()) + " failed to initialise: " + *err;
    }
  }
  return std::nullopt;
}

Plugin* Router::find_plugin(std::string_view name) const {
  for (const auto& plugin : plugins_) {
    if (plugin->name() == name) return plugin.get();
  }
  return nullptr;
}

Reply Router::dispatch(const Invoke& inv) const {
  std::promise<Reply> answer;
  auto result = answer.get_future();
  dispatch_async(inv, [&answer](Reply r) { answer.set_value(std::move(r)); });
  return result.get();
}

void Router::dispatch_async(const Invoke& inv, std::function<void(Reply)> done) const {
  // A plugin that throws before it took `done` over has not answered yet. Writing the reply is
  // part of answering: when that throws (a value the JSON writer refuses), the page gets an error
  // in its place, and nothing leaves the thread that answered.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  auto once = [answered, cmd = inv.cmd, done = std::move(done)](Reply reply) {
    if (answered->exchange(true)) return;
    std::string why = "unknown error";
    try {
      return done(writable(std::move(reply)));
    } catch (const std::exception& e) {
      why = e.what();
    } catch (...) {
    }
    try {
      done(writable(Reply::error("command " + cmd + ": the reply could not be written: " + why)));
    } catch (...) {
      log::error(log::kHostTarget, sqlite::to_valid_utf8("no answer to command " + cmd));
    }
  };
  Plugin* plugin = nullptr;
  std::string_view command;
  if (auto answer = route(inv, &plugin, &command)) return once(std::move(*answer));
  try {
    if (plugin == nullptr) {
      invoke_handler_(inv, once);
    } else {
      plugin->call_async(command, inv, once);
    }
  } catch (const std::exception& e) {
    once(Reply::error(e.what()));
  } catch (...) {
    once(Reply::error("command " + inv.cmd + " failed"));
  }
}

bool Router::answers_now(std::string_view cmd) const {
  const auto pc = parse_plugin_command(cmd);
  if (!pc) return false;
  const Plugin* plugin = find_plugin(pc->plugin);
  return plugin != nullptr && plugin->answers_now(pc->command);
}

std::optional<Reply> Router::dispatch_now(const Invoke& inv) const {
  Plugin* plugin = nullptr;
  std::string_view command;
  if (route(inv, &plugin, &command) || plugin == nullptr || !plugin->answers_now(command))
    return std::nullopt;
  try {
    std::optional<Reply> reply = plugin->call_now(command, inv);
    if (reply) return writable(std::move(*reply));
  } catch (...) {
    // What is answered at once only reads: the ordinary way runs it again and answers the error.
  }
  return std::nullopt;
}

std::optional<Reply> Router::route(const Invoke& inv, Plugin** plugin_out,
                                   std::string_view* command_out) const {
  try {
    // Before anything copies the arguments (which recurses once per level).
    if (auto err = check_argument_depth(inv)) return Reply::error(std::move(*err));
    // Nothing of a replaced page runs: its statements would land after the rollback of its
    // transactions, and its transaction ids are the new page's too.
    if (inv.page_load != 0 && inv.page_load < current_page_load()) {
      return Reply::error(std::string(kPageReloaded));
    }
    if (is_transaction_command(inv.cmd)) {
      if (!invoke_handler_) return Reply::error("transaction service is not available");
      return std::nullopt;  // the invoke handler answers
    }
    const auto pc = parse_plugin_command(inv.cmd);
    if (!pc) return Reply::error("unknown command: " + inv.cmd);
    // The single place where every plugin command is checked against the page's grants.
    if (access_check_) {
      if (auto refusal = access_check_(inv, pc->plugin, pc->command))
        return Reply::error(std::move(*refusal));
    }
    Plugin* plugin = find_plugin(pc->plugin);
    if (plugin == nullptr || !plugin->has_command(pc->command)) {
      return Reply::error("unknown command: " + inv.cmd);
    }
    *plugin_out = plugin;
    *command_out = pc->command;
    return std::nullopt;
  } catch (const std::exception& e) {
    return Reply::error(e.what());
  } catch (...) {
    return Reply::error("command " + inv.cmd + " failed");
  }
}

std::uint64_t Router::begin_page_load() const {
  return ++page_load_;
}

void Router::page_loaded(std::uint64_t load) const {
  for (const auto& listener : page_load_listeners_) listener(load);
}

std::uint64_t Router::page_loaded() const {
  const std::uint64_t load = begin_page_load();
  page_loaded(load);
  return load;
}

}  // namespace pemra
