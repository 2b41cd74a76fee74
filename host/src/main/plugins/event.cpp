/*
 * Answers two small sets of page commands. The first hands out listener ids and forgets them
 * again; every command checks the event name before anything else, and emitting does nothing
 * beyond that check. Ids and names share one map behind a mutex. The second closes entries of the
 * shared resource table by id, which is also where the file system plugin puts the files it opens.
 */
#include "main/plugins/event.h"

#include <atomic>
#include <map>
#include <mutex>

#include "main/plugin_base.h"
#include "main/plugins/args.h"
#include "main/resources.h"

namespace pemra {
namespace {

// Event names: letters, digits, '-', '/', ':' and '_', not empty.
bool valid_event_name(const std::string& name) {
  if (name.empty()) return false;
  // The unsigned char keeps bytes above 127 from reaching isalnum as negative values, which it
  // does not accept.
  for (unsigned char c : name) {
    if (!std::isalnum(c) && c != '-' && c != '/' && c != ':' && c != '_') return false;
  }
  return true;
}

std::optional<std::string> event_name(const Json& args) {
  std::string name;
  if (auto err = args::string(args, "event", &name)) return err;
  if (!valid_event_name(name)) return "invalid event name: " + name;
  return std::nullopt;
}

class EventPlugin final : public TablePlugin {
 public:
  EventPlugin() : TablePlugin("event") {
    add("listen", [this](const Invoke& inv) {
      if (auto err = event_name(inv.args)) return Reply::error(*err);
      std::lock_guard lock(mutex_);
      // Drawn and stored under one lock, so two callers cannot get the same id: the first gets 1,
      // the next 2.
      const std::uint32_t id = next_id_++;
      listeners_[id] = inv.args["event"].get<std::string>();
      return Reply::json(id);
    });
    add("unlisten", [this](const Invoke& inv) {
      if (auto err = event_name(inv.args)) return Reply::error(*err);
      std::uint32_t id = 0;
      if (auto err = args::uint32(inv.args, "eventId", &id)) return Reply::error(*err);
      std::lock_guard lock(mutex_);
      // Erasing an id that is not in the map does nothing, so a repeated unlisten still succeeds.
      listeners_.erase(id);
      return Reply::json(nullptr);
    });
    const auto emit = [](const Invoke& inv) {
      if (auto err = event_name(inv.args)) return Reply::error(*err);
      return Reply::json(nullptr);  // no host-side listeners
    };
    add("emit", emit);
    add("emit_to", emit);
  }

 private:
  std::mutex mutex_;
  std::map<std::uint32_t, std::string> listeners_;
  std::uint32_t next_id_ = 1;
};

class ResourcesPlugin final : public TablePlugin {
 public:
  ResourcesPlugin() : TablePlugin("resources") {
    add("close", [](const Invoke& inv) {
      std::uint32_t rid = 0;
      if (auto err = args::uint32(inv.args, "rid", &rid)) return Reply::error(*err);
      if (!resources().close(rid))
        return Reply::error("unknown resource id: " + std::to_string(rid));
      return Reply::json(nullptr);
    });
  }
};

}  // namespace

std::unique_ptr<Plugin> make_event_plugin() {
  return std::make_unique<EventPlugin>();
}
std::unique_ptr<Plugin> make_resources_plugin() {
  return std::make_unique<ResourcesPlugin>();
}

}  // namespace pemra
