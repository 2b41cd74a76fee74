// How deeply a command's arguments nest. Copying, comparing and writing a JSON value recurse once
// per level, so a value from the page is measured (without recursion) before anything else touches
// it. The parser itself keeps its own stack on the heap and takes a million levels.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "main/command.h"

namespace pemra {

// Arrays and objects inside one argument, counted from 1 for the argument's own brackets.
inline constexpr std::size_t kMaxArgumentDepth = 128;

// Whether `value` nests no deeper than `limit` levels (a number or a string is 0 deep, [] is 1).
bool nested_within(const Json& value, std::size_t limit = kMaxArgumentDepth);

// "command <cmd>: argument <key> is nested too deeply" for the first argument past the limit.
std::optional<std::string> check_argument_depth(const Invoke& inv);

}  // namespace pemra
