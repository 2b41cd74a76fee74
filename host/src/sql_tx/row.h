// Values read back from the database, as JSON for the page.
#pragma once

#include "main/command.h"

struct sqlite3_value;
struct sqlite3_stmt;

namespace pemra {

// A result row: one member per result column in column order; a repeated column name keeps the
// first position and the last value.
using SqlRow = Json;

// By the value's own storage class: NULL -> null, INTEGER -> exact 64-bit integer, REAL -> number
// (infinite -> null), TEXT -> string (not UTF-8 -> null), BLOB -> array of byte numbers.
Json sqlite_value_to_json(sqlite3_value* value);

// The row the statement is positioned on.
SqlRow read_row(sqlite3_stmt* stmt);

}  // namespace pemra
