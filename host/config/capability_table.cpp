/*
 * Turns a grouped list of plugin commands into the lookup table of grants and scopes. Each command
 * becomes a full name such as "plugin:fs|read_file" with one grant for window "main". Commands
 * that take part in URL access also carry a number, which leads to a shared set of patterns; the
 * file system's path pattern is filed under its plugin name instead. The numbers in the grants and
 * those given patterns must agree, so both places change together.
 */
#include "capability_table.h"

#include "build_settings.h"

namespace pemra {
namespace {

struct PluginCommands {
  const char* plugin;
  std::vector<const char*> commands;
};

// The allowed commands, grouped by plugin.
const std::vector<PluginCommands>& allowed_commands() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and no other file's start-up order matters.
  static const std::vector<PluginCommands> list = {
      {"app",
       {"bundle_type", "framework_version", "identifier", "name", "register_listener",
        "remove_listener", "version"}},
      {"clipboard", {"read_image"}},
      {"crypto", {"argon2id"}},
      {"dialog", {"open", "save"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"fs",
       {"exists", "mkdir", "open", "read_dir", "read_file", "read_text_file", "remove", "write",
        "write_file", "write_text_file"}},
      {"http", {"fetch", "fetch_cancel", "fetch_cancel_body", "fetch_read_body", "fetch_send"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "shrink", "size"}},
      {"keyring",
       {"delete_password", "delete_secret", "get_password", "get_secret", "set_password",
        "set_secret"}},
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
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
        "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
        "register_action_types", "register_listener", "remove_active", "request_permission",
        "show"}},
      {"opener", {"open_url"}},
      {"os",
       {"arch", "exe_extension", "family", "hostname", "locale", "os_type", "platform", "version"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"process", {"restart"}},
      {"resources", {"close"}},
      {"sql", {"close", "execute", "load", "select"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
        "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
        "set_visible"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "set_webview_zoom", "webview_position",
        "webview_size"}},
      {"window",
       {"available_monitors",
        "current_monitor",
        "cursor_position",
        "get_all_windows",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "theme",
        "title"}},
  };
  return list;
}

// Command scope ids of the commands that take a URL.
const std::map<std::string, std::uint32_t>& command_scope_ids() {
  // The keys must match the names make_capability_table puts together, letter for letter. A key
  // whose command is absent from the allowed list has no effect, since the map is only consulted
  // for listed commands.
  static const std::map<std::string, std::uint32_t> ids = {
      {"plugin:http|fetch", 1},
      {"plugin:http|fetch_cancel", 2},
      {"plugin:http|fetch_send", 3},
      {"plugin:http|fetch_read_body", 4},
      {"plugin:http|fetch_cancel_body", 5},
      {"plugin:opener|open_url", 6},
  };
  return ids;
}

}  // namespace

std::vector<std::string> http_patterns(const HttpHosts& hosts) {
  return {
      "http://127.0.0.1:3000/**",  // the local machine (development and test server)
      hosts.api_origin + "/**",
      "http://*:9000/**",  // local object storage, any host
      "https://*." + hosts.storage_domain + "/**",
      "https://" + hosts.media_host + "/**",
  };
}

// Takes the hosts as a parameter, so a table can be built for hosts other than the build
// settings'. The denied map stays empty: whatever is not listed simply has no entry.
CapabilityTable make_capability_table(const HttpHosts& hosts) {
  CapabilityTable t;
  const auto& scope_ids = command_scope_ids();
  for (const auto& group : allowed_commands()) {
    for (const char* command : group.commands) {
      const std::string name = std::string("plugin:") + group.plugin + "|" + command;
      // The web view list stays empty and the scope unset; the next line fills in the scope for
      // the few commands that have a number.
      Grant grant{{"main"}, {}, std::nullopt};
      if (auto it = scope_ids.find(name); it != scope_ids.end()) grant.scope = it->second;
      // Assignment rather than appending, so a command listed twice still ends up with a single
      // grant.
      t.allowed[name] = {grant};
    }
  }
  CommandScope http;
  for (const auto& p : http_patterns(hosts)) http.allow.push_back({p, ""});
  // Numbers 1 to 5 are the HTTP commands of command_scope_ids, each given its own copy of the same
  // patterns. A further HTTP number needs this bound raised, or its grant would point to a scope
  // that doesn't exist; 6 is already taken by the opener.
  for (std::uint32_t id = 1; id <= 5; ++id) t.command_scopes[id] = http;
  // The opener gets any http or https address, a far wider range than the HTTP commands; other
  // schemes, such as "file:", match neither pattern.
  t.command_scopes[6] = CommandScope{{{"https://*", ""}, {"http://*", ""}}, {}};
  // A path pattern, so the URL half stays empty, the reverse of the HTTP entries. It is keyed by
  // plugin and so needs no number in the grants of the fs commands.
  t.global_scopes["fs"] = CommandScope{{{"", "$APPDATA/**"}}, {}};
  return t;
}

const CapabilityTable& capability_table() {
  // Made once, on the first call; the language guarantees that concurrent first callers wait for
  // the one construction.
  static const CapabilityTable table =
      make_capability_table({PEMRA_API_ORIGIN, PEMRA_STORAGE_DOMAIN, PEMRA_MEDIA_HOST});
  return table;
}

}  // namespace pemra
