/*
 * Shows desktop notifications for the page and answers its permission questions. The plugin checks
 * the options and fills a DesktopNotification, which a Notifier then shows. The three permission
 * commands all rest on the notifier's available(), so their answer can change while the host runs.
 * The libnotify implementation connects on first use and serialises its calls with a mutex.
 */
#include "main/plugins/notification.h"

#include <libnotify/notify.h>

#include <mutex>

#include "main/plugin_base.h"
#include "main/plugins/args.h"

namespace pemra {
namespace {

class LibnotifyNotifier final : public Notifier {
 public:
  explicit LibnotifyNotifier(std::string app_name) : app_name_(std::move(app_name)) {}

  bool available() override {
    std::lock_guard lock(mutex_);
    if (!init()) return false;
    // These start as null and g_free accepts null, so they can be freed whether or not the call
    // filled them. Asking the server for its details is what shows that a service answers;
    // initialising alone does not.
    char *name = nullptr, *vendor = nullptr, *version = nullptr, *spec = nullptr;
    const bool ok = notify_get_server_info(&name, &vendor, &version, &spec);
    g_free(name);
    g_free(vendor);
    g_free(version);
    g_free(spec);
    return ok;
  }

  std::optional<std::string> show(const DesktopNotification& n) override {
    // libnotify keeps process-wide state: one call at a time.
    std::lock_guard lock(mutex_);
    if (!init()) return "notifications: cannot reach the notification service";
    NotifyNotification* note = notify_notification_new(n.title.c_str(), n.body.c_str(), nullptr);
    if (!n.sound.empty()) {
      // The new variant has a floating reference that the notification takes over, so it is not
      // released here.
      notify_notification_set_hint(note, "sound-name", g_variant_new_string(n.sound.c_str()));
    }
    GError* error = nullptr;
    const bool ok = notify_notification_show(note, &error);
    // The error is a separate object and stays valid after the notification is released.
    g_object_unref(note);
    if (ok) return std::nullopt;
    std::string text = "notifications: showing failed";
    if (error != nullptr) {
      text += std::string(": ") + error->message;
      g_error_free(error);
    }
    return text;
  }

 private:
  // Call with mutex_ held. A failed notify_init is tried again on the next call, so a service that
  // starts late can still be reached.
  bool init() { return notify_is_initted() || notify_init(app_name_.c_str()); }

  std::string app_name_;
  std::mutex mutex_;
};

// Drops the presence flag, because an absent text and an empty one are treated alike here.
std::optional<std::string> optional_text(const Json& obj, const char* key, std::string* out) {
  bool present = false;
  return args::optional_string(obj, key, out, &present);
}

class NotificationPlugin final : public TablePlugin {
 public:
  explicit NotificationPlugin(std::shared_ptr<Notifier> notifier)
      : TablePlugin("notification"), notifier_(std::move(notifier)) {
    add("is_permission_granted",
        [this](const Invoke&) { return Reply::json(notifier_->available()); });
    // No prompt is shown: this gives the same answer as permission_state. is_permission_granted
    // answers a boolean instead of a word.
    add("request_permission", [this](const Invoke&) {
      return Reply::json(notifier_->available() ? "granted" : "denied");
    });
    add("permission_state", [this](const Invoke&) {
      return Reply::json(notifier_->available() ? "granted" : "denied");
    });
    add("notify", [this](const Invoke& inv) { return notify(inv); });
  }

 private:
  Reply notify(const Invoke& inv) {
    Json options;
    if (auto err = args::options(inv.args, &options)) return Reply::error(*err);
    DesktopNotification n;
    if (auto err = args::string(options, "title", &n.title)) return Reply::error(*err);
    if (auto err = optional_text(options, "body", &n.body)) return Reply::error(*err);
    if (auto err = optional_text(options, "sound", &n.sound)) return Reply::error(*err);
    // Tested after the types of all fields, so a sound of the wrong type is reported before an
    // empty title.
    if (n.title.empty()) return Reply::error("invalid option title: must not be empty");
    if (auto err = notifier_->show(n)) return Reply::error(*err);
    return Reply::json(nullptr);
  }

  std::shared_ptr<Notifier> notifier_;
};

}  // namespace

std::shared_ptr<Notifier> make_libnotify_notifier(const std::string& app_name) {
  return std::make_shared<LibnotifyNotifier>(app_name);
}

std::unique_ptr<Plugin> make_notification_plugin(std::shared_ptr<Notifier> notifier) {
  return std::make_unique<NotificationPlugin>(std::move(notifier));
}

}  // namespace pemra
