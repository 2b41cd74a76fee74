/*
 * Gives the page path operations that work on the text of a path, without checking that anything
 * exists. Two commands also depend on the host: resolve starts from the working directory, and
 * resolve_directory from a numbered base directory. Paths built by these two and by join pass
 * through normalize before they are returned. The other commands share one "path" argument, read
 * after the branches for these three.
 */
#include "main/plugins/path.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "main/base_dirs.h"
#include "main/plugins/args.h"

namespace pemra {
namespace fs = std::filesystem;

namespace {

const std::set<std::string, std::less<>> kCommands = {
    "basename", "dirname",   "extname", "is_absolute",
    "join",     "normalize", "resolve", "resolve_directory",
};

std::optional<std::string> path_list(const Json& args, std::vector<std::string>* out) {
  const auto it = args.is_object() ? args.find("paths") : args.end();
  if (!args.is_object() || it == args.end() || it->is_null())
    return std::string("missing required argument: paths");
  if (!it->is_array()) return std::string("invalid argument paths: expected an array of strings");
  for (const auto& p : *it) {
    if (!p.is_string()) return std::string("invalid argument paths: expected an array of strings");
    out->push_back(p.get<std::string>());
  }
  return std::nullopt;
}

// Stops at one character, so "/" stays the root.
std::string strip_trailing_separators(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string normalize(const std::string& p) {
  // lexically_normal leaves an empty path empty; "." names the same place explicitly.
  if (p.empty()) return ".";
  // Works on the text alone and does not follow symbolic links: "a/b/../c/" becomes "a/c/", then
  // "a/c".
  return strip_trailing_separators(fs::path(p).lexically_normal().string());
}

}  // namespace

bool PathPlugin::has_command(std::string_view command) const {
  return kCommands.count(command) > 0;
}

Reply PathPlugin::call(std::string_view command, const Invoke& inv) {
  if (command == "resolve_directory") {
    const auto it = inv.args.find("directory");
    if (it == inv.args.end() || it->is_null())
      return Reply::error("missing required argument: directory");
    if (!it->is_number_integer())
      return Reply::error("invalid argument directory: expected a base directory number");
    std::string error;
    auto dir = base_dir(it->get<int>(), &error);
    if (!dir) return Reply::error(error);
    std::string sub;
    bool has_sub = false;
    if (auto err = args::optional_string(inv.args, "path", &sub, &has_sub))
      return Reply::error(*err);
    fs::path result = *dir;
    if (has_sub && !sub.empty()) {
      // Appending an absolute path with /= would replace the base directory, so it is refused.
      if (fs::path(sub).is_absolute())
        return Reply::error("invalid argument path: expected a relative path");
      result /= sub;
    }
    return Reply::json(normalize(result.string()));
  }
  if (command == "join" || command == "resolve") {
    std::vector<std::string> parts;
    if (auto err = path_list(inv.args, &parts)) return Reply::error(*err);
    fs::path joined;
    // The only difference between the two commands is the start: in /home/u, the parts "a" and
    // "../b" resolve to "/home/u/b" but join to "b".
    if (command == "resolve") {
      std::error_code ec;
      joined = fs::current_path(ec);
    }
    for (const auto& p : parts) {
      // Appending an empty part would only add a trailing separator.
      if (p.empty()) continue;
      joined /= p;  // an absolute part restarts the path
    }
    return Reply::json(normalize(joined.string()));
  }
  std::string path;
  if (auto err = args::string(inv.args, "path", &path)) return Reply::error(*err);
  // Without the stripping, "/a/b/" would have an empty file name; this way its basename is "b" and
  // its dirname "/a".
  const fs::path p(strip_trailing_separators(path));
  if (command == "normalize") return Reply::json(normalize(path));
  if (command == "is_absolute") return Reply::json(p.is_absolute());
  if (command == "dirname") {
    // The root needs its own test because its parent_path is the root itself. A bare name such as
    // "a" has no parent and gives the error too.
    if (!p.has_parent_path() || p == p.root_path())
      return Reply::error("path has no parent: " + path);
    return Reply::json(p.parent_path().string());
  }
  if (command == "extname") {
    const std::string ext = p.filename().extension().string();
    // The extension includes its dot, so a size of 1 is a name like "a." that ends in one.
    // "a.tar.gz" gives "gz", and ".bashrc" counts as having no extension.
    if (ext.size() <= 1) return Reply::error("path has no extension: " + path);
    return Reply::json(ext.substr(1));
  }
  if (command == "basename") {
    std::string base = p.filename().string();
    if (base.empty()) return Reply::error("path has no file name: " + path);
    std::string ext;
    bool has_ext = false;
    if (auto err = args::optional_string(inv.args, "ext", &ext, &has_ext))
      return Reply::error(*err);
    // The suffix is compared as plain text: "a.txt" with ".txt" gives "a", with "txt" it gives
    // "a.". The base must be longer than the suffix, so ".txt" is not cut down to nothing.
    if (has_ext && !ext.empty() && base.size() > ext.size() &&
        base.compare(base.size() - ext.size(), ext.size(), ext) == 0) {
      base.resize(base.size() - ext.size());
    }
    return Reply::json(base);
  }
  return Reply::error("unknown command: plugin:path|" + std::string(command));
}

}  // namespace pemra
