// The base directories the page names by number (`resolve_directory`) and path patterns name by
// variable ("$APPDATA"), mapped to the XDG folders of the user. The application's configuration,
// data and local-data directories are one folder, named after the identifier under the data home.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pemra {

enum class BaseDir {
  Audio = 1,
  Cache = 2,
  Config = 3,
  Data = 4,
  LocalData = 5,
  Document = 6,
  Download = 7,
  Picture = 8,
  Public = 9,
  Video = 10,
  Resource = 11,
  Temp = 12,
  AppConfig = 13,
  AppData = 14,
  AppLocalData = 15,
  AppCache = 16,
  AppLog = 17,
  Desktop = 18,
  Executable = 19,
  Font = 20,
  Home = 21,
  Runtime = 22,
  Template = 23,
};

// The folder of `id`, or the error text (an unknown number, an unset variable, a folder that
// cannot be created).
std::optional<std::filesystem::path> base_dir(int id, std::string* error = nullptr);

// The same by the name used in path patterns ("APPDATA", "APPCONFIG", "HOME", ...).
std::optional<std::filesystem::path> base_dir_by_variable(std::string_view name,
                                                          std::string* error = nullptr);

// The folder of the host log: "logs" in the application's folder.
std::optional<std::filesystem::path> log_dir(std::string* error = nullptr);

}  // namespace pemra
