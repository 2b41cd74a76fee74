/*
 * Finds a record's threshold by cutting "::" parts off the end of its target until the map knows
 * the name, then compares level numbers.
 */
#include "main/log_filter.h"

namespace pemra::log {

Level TargetFilter::threshold(std::string_view target) const {
  std::string_view name = target;
  while (true) {
    if (const auto it = per_target.find(name); it != per_target.end()) return it->second;
    // "curl::tls::x" is looked up whole, then as "curl::tls", then as "curl".
    const std::size_t cut = name.rfind("::");
    if (cut == std::string_view::npos) return default_level;
    name = name.substr(0, cut);
  }
}

bool TargetFilter::passes(const Record& record) const {
  return static_cast<int>(record.level) <= static_cast<int>(threshold(record.target));
}

TargetFilter host_filter() {
  TargetFilter f;
  for (std::string_view t :
       {kSqlTarget, kDatabaseDriverTarget, kHttpTarget, kHttpConnectionTarget}) {
    f.per_target.emplace(std::string(t), Level::Warn);
  }
  return f;
}

}  // namespace pemra::log
