// The host's compiled-in configuration. Nothing here is read from the environment or a file.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace pemra {

class AssetTable;

struct SemVer {
  int major = 0, minor = 0, patch = 0;
  bool operator==(const SemVer&) const = default;
};
// "1.0.5" -> {1, 0, 5}; anything else (missing parts, signs, letters) -> nothing.
std::optional<SemVer> parse_semver(std::string_view text);

struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";
  std::string title = "Pemra";
  double width = 1024.0;
  double height = 768.0;
  bool create = true;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool focus = true, visible = true, decorations = true;
  bool center = false, fullscreen = false, maximized = false, always_on_top = false;
  bool zoom_hotkeys_enabled = false, incognito = false, devtools = false;
};

struct UpdaterConfig {
  std::vector<std::string>
      endpoints;       // URL templates with {{target}}, {{arch}}, {{current_version}}
  std::string pubkey;  // base64 of the minisign public-key file
  std::string windows_install_mode = "passive";
  nlohmann::json to_json() const;
};

struct AppConfig {
  std::string product_name = "Pemra";
  std::string version = "1.0.5";
  std::string identifier = "app.pemra.desktop";
  std::string package_name = "qira-desktop";
  std::vector<WindowConfig> windows;
  std::string dev_url = "http://localhost:1420/";
  std::string frontend_dist = "../dist";
  std::vector<std::string> icons = {"icons/icon.png", "icons/icon.ico"};
  std::string csp;  // the page's content security policy (content_security_policy.h)
  std::map<std::string, nlohmann::json> plugins;  // "updater" -> UpdaterConfig
  UpdaterConfig updater;
};

// Build settings (CMake cache variables PEMRA_API_ORIGIN and PEMRA_UPDATER_PUBKEY). The key is
// compiled into each executable on its own (updater_key.cpp), so a test build can carry a key of
// its own while the rest of the program is the same.
std::string_view api_origin();
std::string_view updater_pubkey();

// `startup_script_hash`: the embedded page's (AssetTable), which the policy admits; without it
// (the window-less harness has no page) the policy admits no inline script.
AppConfig make_app_config(std::string_view startup_script_hash = {});

// The operating system and processor names the updater puts into its URL ("linux", "x86_64").
std::string_view update_target();
std::string_view update_arch();
// Fills the placeholders of one endpoint template.
std::string fill_update_url(std::string_view url_template, std::string_view target,
                            std::string_view arch, std::string_view current_version);

struct AppContext {
  AppConfig config;
  SemVer version;
  const AssetTable* assets = nullptr;
};

// Pure construction of constants; throws only on a broken build (an unparsable version).
AppContext build_context(const AssetTable& assets);

}  // namespace pemra
