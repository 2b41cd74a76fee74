/*
 * Answers the single command `restart` by running a callback supplied at construction; since that
 * callback returns only on failure, both replies are errors.
 */
#include "main/plugins/process.h"

#include "main/plugin_base.h"

namespace pemra {
namespace {

class ProcessPlugin final : public TablePlugin {
 public:
  explicit ProcessPlugin(std::function<std::optional<std::string>()> restart)
      : TablePlugin("process"), restart_(std::move(restart)) {
    add("restart", [this](const Invoke&) {
      if (!restart_) return Reply::error("restarting needs the application");
      const auto err = restart_();
      // A return without a text still means the program was not restarted, so the page gets an
      // error then too.
      return Reply::error(err.value_or("cannot restart the program"));
    });
  }

 private:
  std::function<std::optional<std::string>()> restart_;
};

}  // namespace

std::unique_ptr<Plugin> make_process_plugin(std::function<std::optional<std::string>()> restart) {
  return std::make_unique<ProcessPlugin>(std::move(restart));
}

}  // namespace pemra
