// Named arguments of the transaction commands, taken out of the invocation's JSON object before a
// command runs. A missing or mistyped argument is refused here, so no command body sees it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "main/command.h"
#include "sqlite/result.h"

namespace pemra::args {

// A JSON integer written without fraction or exponent, not below 0.
bool is_non_negative_integer(const Json& v);

sqlite::Result<std::string> string_arg(const Json& args, std::string_view command,
                                       std::string_view key);
// A JSON integer from 0 to 2^64 - 1 written without fraction or exponent.
sqlite::Result<std::uint64_t> u64_arg(const Json& args, std::string_view command,
                                      std::string_view key);
// A step's place in its transaction (tx_state.h), from 1; none when `key` is absent.
sqlite::Result<std::optional<std::uint64_t>> seq_arg(const Json& args, std::string_view command,
                                                     std::string_view key);
// The array itself, inside `args`, not a copy: valid as long as `args` is.
sqlite::Result<const Json*> array_arg(const Json& args, std::string_view command,
                                      std::string_view key);

}  // namespace pemra::args
