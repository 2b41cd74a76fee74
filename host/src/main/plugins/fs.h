// plugin:fs: files and folders the page may touch, all under the file system scope (the application
// data folder, and paths the user picked in a dialog). Writes replace a file atomically.
#pragma once

#include <memory>

#include "main/command.h"
#include "main/dir_entry.h"
#include "main/path_scope.h"

namespace pemra {

class FsPlugin : public Plugin {
 public:
  explicit FsPlugin(std::shared_ptr<PathScope> scope);

  std::string_view name() const override { return "fs"; }
  bool has_command(std::string_view command) const override;
  Reply call(std::string_view command, const Invoke& inv) override;

 private:
  Reply exists(const Invoke& inv);
  Reply mkdir(const Invoke& inv);
  Reply remove(const Invoke& inv);
  // The entries of a folder, by name: {name, isDirectory, isFile, isSymlink}; a link is reported
  // as a link, never followed.
  Reply read_dir(const Invoke& inv);
  Reply read_file(const Invoke& inv);
  Reply write_file(const Invoke& inv);
  Reply open(const Invoke& inv);
  Reply write(const Invoke& inv);

  // The checked path of a JSON-argument command; an error reply when missing or out of scope.
  std::optional<Reply> checked_path(const Invoke& inv, std::filesystem::path* out) const;
  // The scope applied again to what is really opened under `path`: its folder and every hop of
  // a final link. A path the user picked is taken as chosen.
  RealPathCheck real_check(const std::filesystem::path& path) const;

  std::shared_ptr<PathScope> scope_;
};

// The file system scope of the compiled-in table, with "$APPDATA" and the other application
// folders resolved through main/paths.h. One instance per process: dialogs add picked paths to it.
std::shared_ptr<PathScope> default_fs_scope();

std::unique_ptr<Plugin> make_fs_plugin(std::shared_ptr<PathScope> scope = default_fs_scope());

// Decodes a URI-component-encoded header value; nullopt when it is malformed.
std::optional<std::string> uri_component_decode(std::string_view text);

}  // namespace pemra
