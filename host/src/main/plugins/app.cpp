#include "main/plugins/app.h"

#include "main/plugin_base.h"

namespace pemra {
namespace {

class AppPlugin final : public TablePlugin {
 public:
  explicit AppPlugin(const AppConfig& config) : TablePlugin("app") {
    add("version", [v = config.version](const Invoke&) { return Reply::json(v); });
    add("name", [n = config.product_name](const Invoke&) { return Reply::json(n); });
    add("identifier", [i = config.identifier](const Invoke&) { return Reply::json(i); });
    // The host is its own framework: its version is the application's.
    add("framework_version", [v = config.version](const Invoke&) { return Reply::json(v); });
    // Not installed from a package format that the host could name.
    add("bundle_type", [](const Invoke&) { return Reply::json(nullptr); });
    // The host raises no application events, so listeners only need to be accepted.
    add("register_listener", [](const Invoke&) { return Reply::json(nullptr); });
    add("remove_listener", [](const Invoke&) { return Reply::json(nullptr); });
  }
};

}  // namespace

std::unique_ptr<Plugin> make_app_plugin(const AppConfig& config) {
  return std::make_unique<AppPlugin>(config);
}

}  // namespace pemra
