/*
 * Wraps a plugin, or none at all, so that commands the page is granted but the plugin lacks get a
 * clear refusal. The granted names are gathered once from the capability table at construction; a
 * call then goes to the inner plugin if it knows the command and is otherwise answered here.
 */
#include "main/plugins/unsupported.h"

#include <set>
#include <string>

#include "capability_table.h"

namespace pemra {
namespace {

class GrantedCommands final : public Plugin {
 public:
  GrantedCommands(std::string name, std::unique_ptr<Plugin> inner)
      : name_(std::move(name)), inner_(std::move(inner)) {
    const std::string prefix = "plugin:" + name_ + "|";
    for (const auto& [cmd, grants] : capability_table().allowed) {
      // Keeps the part after the prefix, so for a plugin named `menu` an entry `plugin:menu|new`
      // is stored as `new`, the form in which commands arrive here.
      if (cmd.rfind(prefix, 0) == 0) granted_.insert(cmd.substr(prefix.size()));
    }
  }

  std::string_view name() const override { return name_; }
  bool has_command(std::string_view command) const override {
    return own(command) || granted_.count(command) > 0;
  }
  Reply call(std::string_view command, const Invoke& inv) override {
    if (own(command)) return inner_->call(command, inv);
    return unsupported(command);
  }
  void call_async(std::string_view command, const Invoke& inv,
                  std::function<void(Reply)> done) override {
    if (own(command)) return inner_->call_async(command, inv, std::move(done));
    done(unsupported(command));
  }
  bool answers_now(std::string_view command) const override {
    return own(command) && inner_->answers_now(command);
  }
  std::optional<Reply> call_now(std::string_view command, const Invoke& inv) override {
    if (!own(command)) return std::nullopt;
    return inner_->call_now(command, inv);
  }
  std::optional<std::string> initialise() override {
    return inner_ ? inner_->initialise() : std::nullopt;
  }

 private:
  // The null test comes first, so with no inner plugin the command methods never reach the pointer
  // they forward to.
  bool own(std::string_view command) const { return inner_ && inner_->has_command(command); }
  Reply unsupported(std::string_view command) const {
    return Reply::error("plugin:" + name_ + "|" + std::string(command) +
                        " is not supported on this platform");
  }

  std::string name_;
  std::unique_ptr<Plugin> inner_;
  // `std::less<>` lets a string_view be looked up without building a string.
  std::set<std::string, std::less<>> granted_;
};

}  // namespace

std::unique_ptr<Plugin> with_granted_commands(std::string name, std::unique_ptr<Plugin> plugin) {
  return std::make_unique<GrantedCommands>(std::move(name), std::move(plugin));
}

}  // namespace pemra
