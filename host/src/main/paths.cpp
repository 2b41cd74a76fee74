/*
 * Finds the user's data folder from the environment and creates the app's own folder beneath it,
 * handing the first error back as text.
 */
#include "main/paths.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pemra::paths {

DirResult data_home() {
  // Relative values are invalid by the base-directory rules and are ignored.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return {std::filesystem::path(xdg), {}};
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    return {{}, "cannot find the data directory: neither XDG_DATA_HOME nor HOME is set"};
  }
  return {std::filesystem::path(home) / ".local" / "share", {}};
}

std::string ensure_private_dir(const std::filesystem::path& dir) {
  std::filesystem::path so_far;
  // Walks down from the root, so "/a/b" tries "/", "/a" and "/a/b" in turn. Normalising first
  // removes "..", and a trailing slash shows up as an empty last part, which is skipped.
  for (const auto& part : dir.lexically_normal()) {
    so_far /= part;
    if (part.empty() || part == "/") continue;
    if (::mkdir(so_far.c_str(), 0700) == 0) continue;
    // Saved because the stat below may overwrite errno before the message is built.
    const int err = errno;
    struct stat st {};
    // An existing folder, or a symlink to one, counts as success, even if another process created
    // it a moment ago; a plain file of that name is an error.
    if (err == EEXIST && ::stat(so_far.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    return "cannot create directory " + so_far.string() + ": " + std::strerror(err);
  }
  return {};
}

DirResult app_config_dir() {
  DirResult home = data_home();
  if (!home.ok()) return home;
  std::filesystem::path dir = home.path / std::string(kAppIdentifier);
  std::string err = ensure_private_dir(dir);
  if (!err.empty()) return {{}, err};
  return {dir, {}};
}

}  // namespace pemra::paths
