#include "main/plugins/log.h"

#include "main/plugin_base.h"
#include "main/plugins/args.h"

namespace pemra {
namespace {

class LogPlugin final : public TablePlugin {
 public:
  explicit LogPlugin(log::HostLogOptions options)
      : TablePlugin("log"), options_(std::move(options)) {
    add("log", [](const Invoke& inv) { return write(inv); });
  }

  std::optional<std::string> initialise() override { return log::init_host_log(options_); }

 private:
  static Reply write(const Invoke& inv) {
    const auto level_it = inv.args.find("level");
    if (level_it == inv.args.end() || level_it->is_null())
      return Reply::error("missing required argument: level");
    const auto level =
        level_it->is_number_integer() ? page_level(level_it->get<std::int64_t>()) : std::nullopt;
    if (!level) return Reply::error("invalid argument level: expected 1 (trace) to 5 (error)");
    std::string message;
    if (auto err = args::string(inv.args, "message", &message)) return Reply::error(*err);
    std::string location;
    bool has_location = false;
    if (auto err = args::optional_string(inv.args, "location", &location, &has_location))
      return Reply::error(*err);
    log::write({*level, has_location ? "webview:" + location : std::string("webview"),
                std::move(message)});
    return Reply::json(nullptr);
  }

  log::HostLogOptions options_;
};

}  // namespace

std::optional<log::Level> page_level(std::int64_t n) {
  switch (n) {
    case 1:
      return log::Level::Trace;
    case 2:
      return log::Level::Debug;
    case 3:
      return log::Level::Info;
    case 4:
      return log::Level::Warn;
    case 5:
      return log::Level::Error;
    default:
      return std::nullopt;
  }
}

std::unique_ptr<Plugin> make_log_plugin(log::HostLogOptions options) {
  return std::make_unique<LogPlugin>(std::move(options));
}

}  // namespace pemra
