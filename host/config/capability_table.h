// The access-control table of window "main": which plugin commands the page may call, and the URL
// and path patterns that restrict the commands taking URLs or paths. Compiled-in data; the decision
// itself is in main/acl.h.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
  std::vector<std::string> windows;    // glob patterns over the calling window's label
  std::vector<std::string> webviews;   // glob patterns over the calling web view's label
  std::optional<std::uint32_t> scope;  // command scope id
};

struct CapabilityTable {
  std::map<std::string, std::vector<Grant>> allowed;  // "plugin:fs|read_file" -> grants
  std::map<std::string, std::vector<Grant>> denied;
  std::map<std::uint32_t, CommandScope> command_scopes;
  std::map<std::string, CommandScope> global_scopes;  // plugin name -> scope
};

// The hosts behind the HTTP scope's patterns.
struct HttpHosts {
  std::string api_origin;  // "https://api.example.com" (scheme, host and port when not default)
  std::string
      storage_domain;      // presigned object-storage URLs: "https://<bucket>.<storage_domain>/..."
  std::string media_host;  // the maker's media host
};

// The table for the given hosts, and the compiled-in one (the build settings' hosts).
CapabilityTable make_capability_table(const HttpHosts& hosts);
const CapabilityTable& capability_table();

// The five HTTP patterns, in order.
std::vector<std::string> http_patterns(const HttpHosts& hosts);

}  // namespace pemra
