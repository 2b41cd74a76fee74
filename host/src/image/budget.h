// What an encoder answers when its output would pass the bytes it may take: it stops there, since
// the rest could only make it larger.
#pragma once

#include <string>
#include <variant>

#include "main/command.h"

namespace pemra::image {

struct TooLarge {};

// The encoded bytes; TooLarge; or why the encoder failed.
using Encoding = std::variant<Bytes, TooLarge, std::string>;

}  // namespace pemra::image
