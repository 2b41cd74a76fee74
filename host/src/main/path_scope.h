// The file system's path scope. A path is made absolute and normalised, and its symlinks are
// resolved, before it is matched against the scope's path patterns ("$APPDATA/**"); paths that the
// user picked in an open or save dialog are accepted as they are, for the life of the process.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "capability_table.h"

namespace pemra {

// Resolves the variable of a path pattern ("APPDATA" for "$APPDATA/**") to a directory.
using BaseDirResolver = std::function<std::optional<std::filesystem::path>(std::string_view name)>;

class PathScope {
 public:
  PathScope(CommandScope scope, BaseDirResolver resolve);

  // Accepts `path` from now on (a path the user picked in a dialog).
  void allow_picked(const std::filesystem::path& path);

  // Whether the user picked exactly this path (as given, normalised) in a dialog.
  bool is_picked(const std::filesystem::path& path) const;

  // nullopt when `path` is allowed; `resolved` then receives the absolute, normalised path to
  // operate on. Else the error text.
  std::optional<std::string> check(std::string_view path,
                                   std::filesystem::path* resolved = nullptr) const;

 private:
  bool matches_any(const std::vector<ScopeValue>& values, const std::filesystem::path& lexical,
                   const std::filesystem::path& real, bool deny) const;

  CommandScope scope_;
  BaseDirResolver resolve_;
  mutable std::mutex mutex_;
  std::set<std::string> picked_;
};

// The lexical form of an absolute path: "." and ".." removed, no trailing separator.
std::filesystem::path normal_absolute(const std::filesystem::path& path);

}  // namespace pemra
