// A plugin made of a table of named command functions; most plugins need nothing more.
#pragma once

#include <functional>
#include <future>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "main/command.h"

namespace pemra {

// `call` of a plugin whose commands answer through `call_async` (later, from any thread): waits
// for that answer.
inline Reply wait_for_answer(Plugin& plugin, std::string_view command, const Invoke& inv) {
  std::promise<Reply> answer;
  auto result = answer.get_future();
  plugin.call_async(command, inv, [&answer](Reply r) { answer.set_value(std::move(r)); });
  return result.get();
}

class TablePlugin : public Plugin {
 public:
  using Handler = std::function<Reply(const Invoke&)>;

  explicit TablePlugin(std::string name) : name_(std::move(name)) {}

  std::string_view name() const override { return name_; }
  bool has_command(std::string_view command) const override {
    return commands_.count(command) != 0;
  }
  Reply call(std::string_view command, const Invoke& inv) override {
    auto it = commands_.find(command);
    if (it == commands_.end())
      return Reply::error("unknown command: plugin:" + name_ + "|" + std::string(command));
    return it->second(inv);
  }

 protected:
  void add(std::string command, Handler handler) {
    commands_.emplace(std::move(command), std::move(handler));
  }

 private:
  std::string name_;
  std::map<std::string, Handler, std::less<>> commands_;
};

}  // namespace pemra
