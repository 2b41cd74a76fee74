// plugin:notification: desktop notifications (freedesktop notifications on the session bus,
// through libnotify). A desktop notification service needs no permission: it is granted when the
// service answers.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "main/command.h"

namespace pemra {

struct DesktopNotification {
  std::string title;
  std::string body;
  std::string sound;  // freedesktop sound name ("message-new-instant"); empty: none
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual bool available() = 0;
  virtual std::optional<std::string> show(const DesktopNotification& n) = 0;
};

// libnotify under the application's name.
std::shared_ptr<Notifier> make_libnotify_notifier(const std::string& app_name);

std::unique_ptr<Plugin> make_notification_plugin(std::shared_ptr<Notifier> notifier);

}  // namespace pemra
