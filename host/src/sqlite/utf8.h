// UTF-8 checks for text that leaves the database: the JSON writer refuses invalid sequences, so
// they are found before a value is put into a reply.
#pragma once

#include <string>
#include <string_view>

namespace pemra::sqlite {

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or code points above
// U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `text` with every ill-formed sequence replaced by U+FFFD; used for column names and error texts,
// which must reach the page even when they carry stray bytes.
std::string to_valid_utf8(std::string_view text);

}  // namespace pemra::sqlite
