#include "main/plugins/unsupported.h"

#include <set>
#include <string>

#include "capability_table.h"

namespace pemra {
namespace {

class UnsupportedPlugin final : public Plugin {
 public:
  explicit UnsupportedPlugin(std::string name) : name_(std::move(name)) {
    // The commands are the ones the access-control table grants for this plugin.
    const std::string prefix = "plugin:" + name_ + "|";
    for (const auto& [cmd, grants] : capability_table().allowed) {
      if (cmd.rfind(prefix, 0) == 0) commands_.insert(cmd.substr(prefix.size()));
    }
  }
  std::string_view name() const override { return name_; }
  bool has_command(std::string_view command) const override { return commands_.count(command) > 0; }
  Reply call(std::string_view command, const Invoke&) override {
    return Reply::error("plugin:" + name_ + "|" + std::string(command) +
                        " is not supported on this platform");
  }

 private:
  std::string name_;
  std::set<std::string, std::less<>> commands_;
};

}  // namespace

std::unique_ptr<Plugin> make_menu_plugin() {
  return std::make_unique<UnsupportedPlugin>("menu");
}
std::unique_ptr<Plugin> make_tray_plugin() {
  return std::make_unique<UnsupportedPlugin>("tray");
}
std::unique_ptr<Plugin> make_image_plugin() {
  return std::make_unique<UnsupportedPlugin>("image");
}

}  // namespace pemra
