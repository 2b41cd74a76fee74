// The access-control table of window "main": which plugin commands the page may call, and the URL
// and path patterns that restrict the commands taking URLs or paths. Compiled-in data; the decision
// itself is in main/acl.h.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Hosts of the HTTP scope; build settings so that no deployment detail is fixed in code.
#ifndef PEMRA_API_ORIGIN
#define PEMRA_API_ORIGIN "https://api.pemra.app"
#endif
#ifndef PEMRA_STORAGE_DOMAIN
#define PEMRA_STORAGE_DOMAIN "storage.pemra.app"
#endif
#ifndef PEMRA_MEDIA_HOST
#define PEMRA_MEDIA_HOST "media.pemra.app"
#endif

namespace pemra {

// One scope value: a URL pattern (HTTP, opener) or a path pattern (file system).
struct ScopeValue {
  std::string url;
  std::string path;
};

struct CommandScope {
  std::vector<ScopeValue> allow;
  std::vector<ScopeValue> deny;
};

struct Grant {
  std::vector<std::string> windows;   // glob patterns over the calling window's label
  std::vector<std::string> webviews;  // glob patterns over the calling web view's label
  std::optional<std::uint32_t> scope;  // command scope id
};

struct CapabilityTable {
  std::map<std::string, std::vector<Grant>> allowed;  // "plugin:fs|read_file" -> grants
  std::map<std::string, std::vector<Grant>> denied;
  std::map<std::uint32_t, CommandScope> command_scopes;
  std::map<std::string, CommandScope> global_scopes;  // plugin name -> scope
};

namespace capability_data {

struct PluginCommands {
  const char* plugin;
  std::vector<const char*> commands;
};

// The allowed commands, grouped by plugin.
inline const std::vector<PluginCommands>& allowed_commands() {
  static const std::vector<PluginCommands> list = {
      {"app",
       {"bundle_type", "framework_version", "identifier", "name", "register_listener", "remove_listener",
        "version"}},
      {"dialog", {"open", "save"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"fs",
       {"exists", "mkdir", "open", "read_file", "read_text_file", "remove", "write", "write_file",
        "write_text_file"}},
      {"http", {"fetch", "fetch_cancel", "fetch_cancel_body", "fetch_read_body", "fetch_send"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"keyring",
       {"delete_password", "delete_secret", "get_password", "get_secret", "set_password", "set_secret"}},
      {"log", {"log"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"notification",
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active", "get_pending",
        "is_permission_granted", "list_channels", "notify", "permission_state", "register_action_types",
        "register_listener", "remove_active", "request_permission", "show"}},
      {"opener", {"open_url"}},
      {"os", {"arch", "exe_extension", "family", "hostname", "locale", "os_type", "platform", "version"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
      {"process", {"restart"}},
      {"resources", {"close"}},
      {"sql", {"close", "execute", "load", "select"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
        "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "set_webview_zoom", "webview_position", "webview_size"}},
      {"window",
       {"available_monitors", "current_monitor", "cursor_position", "get_all_windows", "inner_position",
        "inner_size", "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled",
        "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
        "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size", "primary_monitor",
        "scale_factor", "theme", "title"}},
  };
  return list;
}

// Command scope ids of the commands that take a URL.
inline const std::map<std::string, std::uint32_t>& command_scope_ids() {
  static const std::map<std::string, std::uint32_t> ids = {
      {"plugin:http|fetch", 1},         {"plugin:http|fetch_cancel", 2},      {"plugin:http|fetch_send", 3},
      {"plugin:http|fetch_read_body", 4}, {"plugin:http|fetch_cancel_body", 5}, {"plugin:opener|open_url", 6},
  };
  return ids;
}

// The URLs the page's server client may reach: the local test server, the API server, local
// object storage, the object-storage provider and the media host.
inline const std::vector<std::string>& http_patterns() {
  static const std::vector<std::string> patterns = {
      "http://127.0.0.1:3000/**",
      PEMRA_API_ORIGIN "/**",
      "http://*:9000/**",
      "https://*." PEMRA_STORAGE_DOMAIN "/**",
      "https://" PEMRA_MEDIA_HOST "/**",
  };
  return patterns;
}

}  // namespace capability_data

// The resolved table of window "main".
inline const CapabilityTable& capability_table() {
  static const CapabilityTable table = [] {
    CapabilityTable t;
    const auto& scope_ids = capability_data::command_scope_ids();
    for (const auto& group : capability_data::allowed_commands()) {
      for (const char* command : group.commands) {
        const std::string name = std::string("plugin:") + group.plugin + "|" + command;
        Grant grant{{"main"}, {}, std::nullopt};
        if (auto it = scope_ids.find(name); it != scope_ids.end()) grant.scope = it->second;
        t.allowed[name] = {grant};
      }
    }
    CommandScope http;
    for (const auto& p : capability_data::http_patterns()) http.allow.push_back({p, ""});
    for (std::uint32_t id = 1; id <= 5; ++id) t.command_scopes[id] = http;
    t.command_scopes[6] = CommandScope{{{"https://*", ""}, {"http://*", ""}}, {}};
    t.global_scopes["fs"] = CommandScope{{{"", "$APPDATA/**"}}, {}};
    return t;
  }();
  return table;
}

}  // namespace pemra
