/*
 * Decides from a capability table whether a window may run a command, and collects the scopes that
 * go with the command. check answers with nothing when the command is allowed and with the reason
 * when it is not. scope merges the lists of the command's grants with its plugin's global ones,
 * and url_scope keeps their URL entries.
 */
#include "main/acl.h"

#include "main/glob.h"

namespace pemra {
namespace {

// "plugin:fs|read" gives "fs"; a name without the prefix or the bar gives an empty string.
std::string plugin_of(std::string_view cmd) {
  constexpr std::string_view prefix = "plugin:";
  if (cmd.substr(0, prefix.size()) != prefix) return {};
  const std::size_t bar = cmd.find('|');
  if (bar == std::string_view::npos) return {};
  return std::string(cmd.substr(prefix.size(), bar - prefix.size()));
}

bool any_label_matches(const std::vector<std::string>& patterns, std::string_view label) {
  for (const auto& p : patterns) {
    if (label_matches(p, label)) return true;
  }
  return false;
}

}  // namespace

bool label_matches(std::string_view pattern, std::string_view label) {
  return glob_match(pattern, label);
}

Acl::Acl(const CapabilityTable& table) : table_(table) {}

std::optional<std::string> Acl::check(std::string_view cmd, std::string_view label) const {
  const std::string name(cmd);
  const auto denied = table_.denied.find(name);
  if (denied != table_.denied.end()) {
    // Denials come first, so a matching one wins over any grant; only its window patterns are
    // looked at.
    for (const Grant& g : denied->second) {
      if (any_label_matches(g.windows, label))
        return name + " is denied for window '" + std::string(label) + "'";
    }
  }
  const auto it = table_.allowed.find(name);
  if (it == table_.allowed.end())
    return name + " is not allowed: the command is not in the access-control table";
  for (const Grant& g : it->second) {
    // The one label is tried against both lists, and a match in either is enough.
    const bool window_ok = any_label_matches(g.windows, label);
    const bool webview_ok = any_label_matches(g.webviews, label);
    if (window_ok || webview_ok) return std::nullopt;
  }
  return name + " is not allowed for window '" + std::string(label) + "'";
}

CommandScope Acl::scope(std::string_view cmd) const {
  CommandScope out;
  const auto append = [&out](const CommandScope& s) {
    out.allow.insert(out.allow.end(), s.allow.begin(), s.allow.end());
    out.deny.insert(out.deny.end(), s.deny.begin(), s.deny.end());
  };
  // No label is asked for: every grant that names a known scope adds it, whichever windows the
  // grant is for.
  if (const auto it = table_.allowed.find(std::string(cmd)); it != table_.allowed.end()) {
    for (const Grant& g : it->second) {
      if (!g.scope) continue;
      if (const auto s = table_.command_scopes.find(*g.scope); s != table_.command_scopes.end())
        append(s->second);
    }
  }
  if (const auto g = table_.global_scopes.find(plugin_of(cmd)); g != table_.global_scopes.end())
    append(g->second);
  return out;
}

UrlScope Acl::url_scope(std::string_view cmd) const {
  const CommandScope s = scope(cmd);
  std::vector<std::string> allow, deny;
  for (const auto& v : s.allow) {
    if (!v.url.empty()) allow.push_back(v.url);
  }
  for (const auto& v : s.deny) {
    if (!v.url.empty()) deny.push_back(v.url);
  }
  return UrlScope(allow, deny);
}

const Acl& acl() {
  // Built once, on the first call, even when several threads make it together.
  static const Acl instance;
  return instance;
}

}  // namespace pemra
