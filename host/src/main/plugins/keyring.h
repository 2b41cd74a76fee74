// plugin:keyring: secrets in the desktop's credential store (the Secret Service over D-Bus), found
// by the attributes "service" and "user". A secret keeps every byte; a missing entry reads as null.
// Secret values are never logged.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "main/command.h"

namespace pemra {

// The store itself; each call may block (D-Bus, an unlock prompt). nullopt from `lookup` with no
// error means there is no entry.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  virtual std::optional<std::string> store(const std::string& service, const std::string& user,
                                           const Bytes& secret, bool is_text) = 0;
  virtual std::optional<std::string> lookup(const std::string& service, const std::string& user,
                                            std::optional<Bytes>* secret) = 0;
  virtual std::optional<std::string> clear(const std::string& service, const std::string& user) = 0;
};

// The Secret Service through libsecret.
std::shared_ptr<SecretStore> make_secret_service_store();

struct KeyringOptions {
  // How long a call may take before the page gets an error (a locked keyring waits on a prompt).
  std::chrono::milliseconds timeout{std::chrono::seconds(25)};
};

std::unique_ptr<Plugin> make_keyring_plugin(std::shared_ptr<SecretStore> store,
                                            KeyringOptions options = {});

}  // namespace pemra
