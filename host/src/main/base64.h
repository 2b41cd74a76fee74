// Standard base64 (RFC 4648, with padding), appended to a string: how a select's rows travel in
// the text reply of a script message, which carries no bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pemra {

/** Appends the base64 text of `bytes` to `out`. */
void append_base64(std::span<const std::uint8_t> bytes, std::string& out);

}  // namespace pemra
