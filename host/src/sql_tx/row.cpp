#include "sql_tx/row.h"

#include <sqlite3.h>

#include <cmath>
#include <string>
#include <string_view>

#include "sqlite/utf8.h"

namespace pemra {

Json sqlite_value_to_json(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
      return Json(static_cast<std::int64_t>(sqlite3_value_int64(value)));
    case SQLITE_FLOAT: {
      const double d = sqlite3_value_double(value);
      return std::isfinite(d) ? Json(d) : Json(nullptr);
    }
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(value));
      const std::string_view text(p != nullptr ? p : "",
                                  static_cast<std::size_t>(sqlite3_value_bytes(value)));
      // Checked before it becomes JSON: the writer would throw on it later.
      return sqlite::is_valid_utf8(text) ? Json(std::string(text)) : Json(nullptr);
    }
    case SQLITE_BLOB: {
      const auto* p = static_cast<const std::uint8_t*>(sqlite3_value_blob(value));
      const int n = sqlite3_value_bytes(value);
      Json::array_t bytes;
      bytes.reserve(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) bytes.emplace_back(p[i]);
      return Json(std::move(bytes));
    }
    default:
      return Json(nullptr);
  }
}

SqlRow read_row(sqlite3_stmt* stmt) {
  SqlRow row = Json::object();
  const int columns = sqlite3_column_count(stmt);
  for (int i = 0; i < columns; ++i) {
    const char* name = sqlite3_column_name(stmt, i);
    // operator[] on an existing key replaces the value in place.
    row[sqlite::to_valid_utf8(name != nullptr ? name : "")] =
        sqlite_value_to_json(sqlite3_column_value(stmt, i));
  }
  return row;
}

}  // namespace pemra
