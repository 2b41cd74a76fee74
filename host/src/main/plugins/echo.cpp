/*
 * Sends parts of the received call back unchanged, so a test can compare what it sent with what
 * reached the host. The handlers keep no state and answer straight from the call they are given.
 */
#include "main/plugins/echo.h"

#include "main/plugin_base.h"

namespace pemra {
namespace {

class EchoPlugin final : public TablePlugin {
 public:
  EchoPlugin() : TablePlugin("echo") {
    add("echo", [](const Invoke& inv) { return Reply::json(inv.args); });
    add("echo_body", [](const Invoke& inv) { return Reply::bytes(inv.body); });
    add("echo_request", [](const Invoke& inv) {
      return Reply::json({{"args", inv.args},
                          {"headers", inv.headers},
                          {"bodyLength", inv.body.size()},
                          {"label", inv.webview_label},
                          {"origin", inv.origin}});
    });
    add("fail", [](const Invoke& inv) {
      // Without a message in the arguments the error text is "failed".
      return Reply::error(inv.args.value("message", std::string("failed")));
    });
  }
};

}  // namespace

std::unique_ptr<Plugin> make_echo_plugin() {
  return std::make_unique<EchoPlugin>();
}

}  // namespace pemra
