// Re-executing the running program in place (same process id, same arguments), after the hooks
// that must run first: the application releases its single-instance name so that the new image
// becomes the first instance again instead of handing over to the one it replaces.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pemra {

// The program's file as it was when this was first called, which the application does at
// start-up. Once an update has renamed a new file over it, /proc/self/exe names the old, deleted
// image, and re-executing that would start the old version again. Empty when it cannot be read.
const std::string& program_path();

void add_before_restart_hook(std::function<void()> hook);

// Runs the hooks in the order they were added, then replaces the process image, with the same
// arguments unless `args` names others; the program is the file at `program_path()`, so an
// installed update is what starts. Returns only on failure, with the error text.
std::optional<std::string> restart_program(std::vector<std::string> args = {});

}  // namespace pemra
