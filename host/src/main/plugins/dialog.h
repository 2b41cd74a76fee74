// plugin:dialog: the open and save file dialogs. The dialog itself is a backend (the native GTK
// chooser in the application); every path the user picks becomes readable and writable by the
// file commands for the rest of the process.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/command.h"
#include "main/path_scope.h"

namespace pemra {

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct DialogRequest {
  bool save = false;
  bool multiple = false;
  bool directory = false;
  std::string title;
  std::optional<std::string> default_path;  // a folder, a file name, or a folder and a file name
  std::vector<DialogFilter> filters;
  Json to_json() const;
};

// The picked paths, or nullopt when the user cancelled; an error text through `error`.
using DialogBackend = std::function<std::optional<std::vector<std::string>>(
    const DialogRequest& request, std::string* error)>;

// Answers from a queue file instead of showing a dialog: each call takes the first line of the file
// (a JSON null for a cancelled dialog, a path, or an array of paths) and appends the request as a
// JSON line to "<file>.requests". An empty queue is an error, never a wait.
DialogBackend queued_dialog_backend(const std::string& queue_file);

// PEMRA_TEST_DIALOG_QUEUE selects the queue; else `native` (none in the headless harness).
std::unique_ptr<Plugin> make_dialog_plugin(std::shared_ptr<PathScope> scope, DialogBackend native);

// Parses the `options` argument of open and save.
std::optional<std::string> parse_dialog_request(const Json& args, bool save, DialogRequest* out);

}  // namespace pemra
