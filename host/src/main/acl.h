// The access-control decision for plugin commands: the command must be in the table and granted to
// the calling window; the plugin then applies the resolved scope to the URL or path it is given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capability_table.h"
#include "main/url_scope.h"

namespace pemra {

// Glob over a label: '*' matches any run of characters.
bool label_matches(std::string_view pattern, std::string_view label);

class Acl {
 public:
  explicit Acl(const CapabilityTable& table = capability_table());

  // nullopt when `cmd` may be called from the web view `label` (the window and its one web view
  // share the label); else the error text.
  std::optional<std::string> check(std::string_view cmd, std::string_view label) const;

  // The scope values that apply to `cmd`: its command scope, if its grant names one, together with
  // the global scope of its plugin.
  CommandScope scope(std::string_view cmd) const;

  // The URL scope of `cmd` (the HTTP and opener commands).
  UrlScope url_scope(std::string_view cmd) const;

  const CapabilityTable& table() const { return table_; }

 private:
  const CapabilityTable& table_;
};

// The process-wide decision point, built from the compiled-in table.
const Acl& acl();

}  // namespace pemra
