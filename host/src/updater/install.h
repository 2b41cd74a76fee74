// Installing a verified update: the package (the new executable) replaces the installed one in a
// single rename, so the program is either the old one or the new one, never a mix.
#pragma once

#include <optional>
#include <string>

#include "main/command.h"

namespace pemra::updater {

// Verifies `package` against the minisign `signature` text and `public_key` text, then replaces
// `target` atomically (temporary file in the same folder, then rename). Anything that does not
// verify is refused and `target` is left as it was. nullopt on success, else the error text.
std::optional<std::string> install_update(const Bytes& package, const std::string& signature,
                                          const std::string& public_key, const std::string& target);

}  // namespace pemra::updater
