// Base directories of the app. The application configuration directory and the application data
// directory are one folder named after the app identifier under the user's data home; it holds the
// local databases (note text and the session token in the clear), so it is private to the user.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pemra::paths {

inline constexpr std::string_view kAppIdentifier = "app.pemra.desktop";

struct DirResult {
  std::filesystem::path path;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// $XDG_DATA_HOME when it is set to an absolute path, else $HOME/.local/share.
DirResult data_home();

// <data home>/app.pemra.desktop, created (with any missing parent) with mode 0700 when missing.
DirResult app_config_dir();
inline DirResult app_data_dir() {
  return app_config_dir();
}

// Creates `dir` and any missing parent with mode 0700; an existing folder is left as it is.
std::string ensure_private_dir(const std::filesystem::path& dir);

}  // namespace pemra::paths
