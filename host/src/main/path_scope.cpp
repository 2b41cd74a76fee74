/*
 * Decides whether a path may be used. A check refuses empty, NUL-bearing and relative paths,
 * accepts picked ones by exact normalised match, and tests the rest against the deny and allow
 * patterns in two forms, as written and with symlinks resolved. The mutex guards the picked set
 * alone; the scope and the resolver are set at construction and only read afterwards.
 */
#include "main/path_scope.h"

#include <system_error>

#include "main/url_scope.h"

namespace pemra {
namespace fs = std::filesystem;

namespace {

// Symlinks resolved in the part of the path that exists; the rest kept lexically.
fs::path real_path(const fs::path& p) {
  // With an error code, a failure such as a loop of symlinks yields the path as given instead of
  // an exception.
  std::error_code ec;
  fs::path r = fs::weakly_canonical(p, ec);
  return ec ? p : normal_absolute(r);
}

}  // namespace

// Works on the text alone: "/a/b/../c/" becomes "/a/c", and "/" stays as it is. Without the
// trimming, "/a/c/" and "/a/c" would be different entries in the picked set.
fs::path normal_absolute(const fs::path& path) {
  fs::path n = path.lexically_normal();
  std::string s = n.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return fs::path(s);
}

PathScope::PathScope(CommandScope scope, BaseDirResolver resolve)
    : scope_(std::move(scope)), resolve_(std::move(resolve)) {}

void PathScope::allow_picked(const fs::path& path) {
  std::lock_guard lock(mutex_);
  // Stores this one path; picking a folder does not admit what lies inside it.
  picked_.insert(normal_absolute(path).string());
}

bool PathScope::is_picked(const fs::path& path) const {
  std::lock_guard lock(mutex_);
  return picked_.count(normal_absolute(path).string()) > 0;
}

// An allow pattern must hold for the path as written and with its symlinks resolved (so neither
// ".." nor a symlink leads out); a deny pattern applies when either form matches.
bool PathScope::matches_any(const std::vector<ScopeValue>& values, const fs::path& lexical,
                            const fs::path& real, bool deny) const {
  for (const ScopeValue& v : values) {
    if (v.path.empty()) continue;
    std::vector<std::string> patterns;
    if (v.path[0] == '$') {
      const std::size_t slash = v.path.find('/');
      const std::string var =
          v.path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
      const auto base = resolve_ ? resolve_(var) : std::nullopt;
      if (!base) continue;
      const std::string rest = slash == std::string::npos ? "" : v.path.substr(slash);
      // The base as configured and with its own symlinks resolved.
      patterns.push_back(normal_absolute(*base).string() + rest);
      patterns.push_back(real_path(*base).string() + rest);
    } else {
      patterns.push_back(v.path);
    }
    bool lexical_hit = false, real_hit = false;
    for (const auto& pattern : patterns) {
      lexical_hit = lexical_hit || path_glob_matches(pattern, lexical.string());
      real_hit = real_hit || path_glob_matches(pattern, real.string());
    }
    // The two hits may come from different patterns of one value. If the base /home/u/data links
    // to /mnt/d, the written path /home/u/data/a matches the first pattern and its resolved form
    // /mnt/d/a the second.
    if (deny ? (lexical_hit || real_hit) : (lexical_hit && real_hit)) return true;
  }
  return false;
}

std::optional<std::string> PathScope::check(std::string_view path, fs::path* resolved) const {
  if (path.empty()) return std::string("path is empty");
  // A C string ends at the first NUL, so a system call would see a shorter path than the one
  // checked here.
  if (path.find('\0') != std::string_view::npos)
    return std::string("path contains a NUL character");
  const fs::path p{std::string(path)};
  if (!p.is_absolute()) return "path must be absolute: " + std::string(path);
  const fs::path lexical = normal_absolute(p);
  {
    // Picked paths pass before the deny patterns are looked at. The block ends the lock before
    // symlinks are resolved, so slow disk access does not hold up other threads.
    std::lock_guard lock(mutex_);
    if (picked_.count(lexical.string())) {
      if (resolved) *resolved = lexical;
      return std::nullopt;
    }
  }
  const fs::path real = real_path(p);
  // Deny wins over allow, and a path that no allow pattern matches is refused, so an empty allow
  // list admits picked paths only.
  if (matches_any(scope_.deny, lexical, real, true) ||
      !matches_any(scope_.allow, lexical, real, false)) {
    return "path not allowed by the file system scope: " + lexical.string();
  }
  if (resolved) *resolved = lexical;
  return std::nullopt;
}

}  // namespace pemra
