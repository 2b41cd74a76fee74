/*
 * Resolves a directory number or a variable name to a folder, drawing on environment variables,
 * GLib's user directories, the application's data folder and the link to the running executable. A
 * name is first turned into its number, so both ways in end in the same switch. Failure is an
 * empty optional, and the helper that failed writes the text; its callers pass both on unchanged.
 * Success leaves the error string as it was, so only the result tells the two apart.
 */
#include "main/base_dirs.h"

#include <glib.h>

#include <array>
#include <cstdlib>
#include <utility>

#include "main/paths.h"

namespace pemra {
namespace fs = std::filesystem;

namespace {

void set_error(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

std::optional<fs::path> home(std::string* error) {
  const char* h = std::getenv("HOME");
  // A relative HOME counts as unset, and so does an empty one, whose first character is the
  // terminator.
  if (h == nullptr || h[0] != '/') {
    set_error(error, "cannot find the home directory: HOME is not set");
    return std::nullopt;
  }
  return fs::path(h);
}

// An XDG variable when it holds an absolute path, else the fallback under the home directory.
std::optional<fs::path> xdg(const char* var, const char* fallback, std::string* error) {
  const char* v = std::getenv(var);
  if (v != nullptr && v[0] == '/') return fs::path(v);
  // HOME matters only from here on: an absolute XDG variable works without it. With
  // XDG_CACHE_HOME=cache and HOME=/home/u the result is /home/u/.cache.
  auto h = home(error);
  if (!h) return std::nullopt;
  return *h / fallback;
}

std::optional<fs::path> special(GUserDirectory which, std::string* error) {
  // GLib owns this string, so it is copied into the path and not freed; null means the folder is
  // not configured.
  const char* dir = g_get_user_special_dir(which);
  if (dir == nullptr) {
    set_error(error, "the user has no such folder configured");
    return std::nullopt;
  }
  return fs::path(dir);
}

std::optional<fs::path> app_dir(std::string* error) {
  const paths::DirResult r = paths::app_data_dir();
  if (!r.ok()) {
    set_error(error, r.error);
    return std::nullopt;
  }
  return r.path;
}

std::optional<fs::path> executable_dir(std::string* error) {
  std::error_code ec;
  // The kernel's link names the running binary, so the result depends neither on the working
  // directory nor on how the program was started.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    set_error(error, "cannot find the executable: " + ec.message());
    return std::nullopt;
  }
  return exe.parent_path();
}

}  // namespace

std::optional<fs::path> base_dir(int id, std::string* error) {
  // Any int may be cast here: a number without a case, such as 0 or 24, leaves the switch and gets
  // the error after it.
  switch (static_cast<BaseDir>(id)) {
    case BaseDir::Audio:
      return special(G_USER_DIRECTORY_MUSIC, error);
    case BaseDir::Cache:
      return xdg("XDG_CACHE_HOME", ".cache", error);
    case BaseDir::Config:
      return xdg("XDG_CONFIG_HOME", ".config", error);
    case BaseDir::Data:
    case BaseDir::LocalData:
      return xdg("XDG_DATA_HOME", ".local/share", error);
    case BaseDir::Document:
      return special(G_USER_DIRECTORY_DOCUMENTS, error);
    case BaseDir::Download:
      return special(G_USER_DIRECTORY_DOWNLOAD, error);
    case BaseDir::Picture:
      return special(G_USER_DIRECTORY_PICTURES, error);
    case BaseDir::Public:
      return special(G_USER_DIRECTORY_PUBLIC_SHARE, error);
    case BaseDir::Video:
      return special(G_USER_DIRECTORY_VIDEOS, error);
    case BaseDir::Resource:
    case BaseDir::Executable:
      return executable_dir(error);
    case BaseDir::Temp:
      return fs::path(g_get_tmp_dir());
    case BaseDir::AppConfig:
    case BaseDir::AppData:
    case BaseDir::AppLocalData:
      return app_dir(error);
    // Unlike the three cases above, this folder lies under the cache home, in a subfolder named
    // after the identifier.
    case BaseDir::AppCache: {
      auto c = xdg("XDG_CACHE_HOME", ".cache", error);
      if (!c) return std::nullopt;
      return *c / std::string(paths::kAppIdentifier);
    }
    case BaseDir::AppLog:
      return log_dir(error);
    case BaseDir::Desktop:
      return special(G_USER_DIRECTORY_DESKTOP, error);
    case BaseDir::Font: {
      auto d = xdg("XDG_DATA_HOME", ".local/share", error);
      if (!d) return std::nullopt;
      return *d / "fonts";
    }
    case BaseDir::Home:
      return home(error);
    // Has no fallback under the home directory, so an unset or relative variable is an error.
    case BaseDir::Runtime: {
      const char* r = std::getenv("XDG_RUNTIME_DIR");
      if (r == nullptr || r[0] != '/') {
        set_error(error, "cannot find the runtime directory: XDG_RUNTIME_DIR is not set");
        return std::nullopt;
      }
      return fs::path(r);
    }
    case BaseDir::Template:
      return special(G_USER_DIRECTORY_TEMPLATES, error);
  }
  set_error(error, "unknown base directory: " + std::to_string(id));
  return std::nullopt;
}

std::optional<fs::path> base_dir_by_variable(std::string_view name, std::string* error) {
  // Names stand without the "$" and match by exact case. The size must equal the number of
  // entries: a larger one would add pairs with an empty name, which an empty `name` would then
  // match.
  static constexpr std::array<std::pair<std::string_view, BaseDir>, 23> kNames = {{
      {"AUDIO", BaseDir::Audio},
      {"CACHE", BaseDir::Cache},
      {"CONFIG", BaseDir::Config},
      {"DATA", BaseDir::Data},
      {"LOCALDATA", BaseDir::LocalData},
      {"DOCUMENT", BaseDir::Document},
      {"DOWNLOAD", BaseDir::Download},
      {"PICTURE", BaseDir::Picture},
      {"PUBLIC", BaseDir::Public},
      {"VIDEO", BaseDir::Video},
      {"RESOURCE", BaseDir::Resource},
      {"TEMP", BaseDir::Temp},
      {"APPCONFIG", BaseDir::AppConfig},
      {"APPDATA", BaseDir::AppData},
      {"APPLOCALDATA", BaseDir::AppLocalData},
      {"APPCACHE", BaseDir::AppCache},
      {"APPLOG", BaseDir::AppLog},
      {"DESKTOP", BaseDir::Desktop},
      {"EXE", BaseDir::Executable},
      {"FONT", BaseDir::Font},
      {"HOME", BaseDir::Home},
      {"RUNTIME", BaseDir::Runtime},
      {"TEMPLATE", BaseDir::Template},
  }};
  for (const auto& [n, id] : kNames) {
    if (n == name) return base_dir(static_cast<int>(id), error);
  }
  set_error(error, "unknown base directory variable: $" + std::string(name));
  return std::nullopt;
}

// Only builds the path; "logs" itself is not created here. Number 17 and "APPLOG" lead here too.
std::optional<fs::path> log_dir(std::string* error) {
  auto dir = app_dir(error);
  if (!dir) return std::nullopt;
  return *dir / "logs";
}

}  // namespace pemra
