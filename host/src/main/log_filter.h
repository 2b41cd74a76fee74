// Which records the host log writes: a threshold per target, found by the target itself or its
// nearest "::" prefix, else the default level.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "main/log.h"

namespace pemra::log {

// The targets of the libraries whose own records pass only at Warn: the SQL plugin, the database
// driver, the HTTP client and its connection layer. Log under these (or "<target>::<part>").
inline constexpr std::string_view kSqlTarget = "sql";
inline constexpr std::string_view kDatabaseDriverTarget = "sqlite";
inline constexpr std::string_view kHttpTarget = "http";
inline constexpr std::string_view kHttpConnectionTarget = "curl";

struct TargetFilter {
  Level default_level = Level::Info;
  std::map<std::string, Level, std::less<>> per_target;

  Level threshold(std::string_view target) const;
  bool passes(const Record& record) const;
};

// Info by default, Warn for the four library targets.
TargetFilter host_filter();

}  // namespace pemra::log
