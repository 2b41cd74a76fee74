// A statement of a transaction in its packed form: the body of sql_transaction_execute or
// sql_transaction_select in place of JSON arguments, so that byte strings travel as they are
// instead of as arrays of numbers (which cost the page and the host more than the statement
// itself). Little-endian throughout:
//
//   packed := u8 1 (the form), u64 txId, statement
//           | u8 2 (the form of a step in order), u64 txId, u64 seq, statement
//   statement := u32 Q, Q bytes of UTF-8 (the query), u32 P, P x value
//   value  := u8 tag, then by tag: 0 NULL | 1 f64 | 2 u32 N, N bytes of UTF-8 text
//             | 3 u32 N, N bytes of a BLOB
//
// Values bind as the JSON form binds them: every number as REAL, never INTEGER.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite/connection.h"
#include "sqlite/result.h"

namespace pemra {

struct PackedStatement {
  std::uint64_t tx_id = 0;
  std::optional<std::uint64_t> seq;  // its place in the transaction (tx_state.h), when it has one
  std::string query;
  // The values, undecoded: they are read once the transaction is known to be the caller's.
  std::span<const std::uint8_t> values;
};

enum class PackedTag : std::uint8_t { Null = 0, Real = 1, Text = 2, Blob = 3 };

// The id and the query of a packed statement, and where its values are; `command` names the
// command in the error text. Refuses a body that is not the packed form or whose query is not
// UTF-8.
sqlite::Result<PackedStatement> unpack_statement(std::span<const std::uint8_t> body,
                                                 std::string_view command);

// The id and place of a packed step, read from its head alone; none when the body is not a step
// or its head is cut short (or names step 0).
struct PackedPlace {
  std::uint64_t tx_id = 0;
  std::uint64_t seq = 0;
};
std::optional<PackedPlace> packed_place(std::span<const std::uint8_t> body);

// The values of a packed statement as they are bound. Refuses values cut short, text that is not
// UTF-8, an unknown tag and bytes after the last value.
sqlite::Result<std::vector<sqlite::SqlValue>> unpack_values(std::span<const std::uint8_t> values,
                                                            std::string_view command);

}  // namespace pemra
