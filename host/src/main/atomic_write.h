// Replacing a file's whole contents without ever leaving it half-written: the bytes go to a
// temporary file in the same folder, which is flushed to disk and then renamed over the target.
// A target that is a symbolic link is resolved first (see dir_entry.h): the file written is the
// link's target, and the folder and every hop pass the caller's check.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main/dir_entry.h"

namespace pemra {

struct AtomicWriteOptions {
  std::optional<mode_t> mode;  // for a new file; an existing file keeps its mode
  bool create = true;          // false: the target must already exist
  bool create_new = false;     // true: the target must not exist yet (never replaced)
  RealPathCheck check;         // the file scope; empty accepts every path
  // Called after the temporary file is complete and flushed, before it replaces the target;
  // returning an error text aborts the write. Tests use it to simulate a crash at that point.
  std::function<std::optional<std::string>(const std::filesystem::path& temp)> before_replace;
};

// nullopt on success, else the error text; on failure the target is unchanged and no temporary
// file is left behind.
std::optional<std::string> write_file_atomic(const std::filesystem::path& target,
                                             const std::uint8_t* data, std::size_t size,
                                             const AtomicWriteOptions& options = {});

// Appends to a file (created when missing unless `create` is false), flushed before returning.
std::optional<std::string> append_file(const std::filesystem::path& target,
                                       const std::uint8_t* data, std::size_t size,
                                       std::optional<mode_t> mode = std::nullopt,
                                       const RealPathCheck& check = {}, bool create = true);

}  // namespace pemra
