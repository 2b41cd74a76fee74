#include "sql_tx/row.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#include "sqlite/utf8.h"

namespace pemra {

std::string rows_too_large_text(std::size_t limit) {
  return "the query's result is larger than " + std::to_string(limit >> 20) +
         " MiB, the most one reply may carry: select fewer rows or columns";
}

std::string RowsWriter::too_large() const {
  return rows_too_large_text(limit_);
}

void RowsWriter::put_u32(std::uint32_t v) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v >> 16),
                             static_cast<std::uint8_t>(v >> 24)};
  put_raw(b, 4);
}

void RowsWriter::put_raw(const void* data, std::size_t size) {
  const std::size_t at = out_.size();
  out_.resize(at + size);
  if (size > 0) std::memcpy(out_.data() + at, data, size);
}

void RowsWriter::reserve(std::size_t more) {
  const std::size_t want = out_.size() + more;
  if (want <= out_.capacity() || want <= kReserveWholeFrom) return;
  // Address space only: the pages are touched as rows arrive. Where the system refuses that much,
  // the buffer grows as before.
  try {
    out_.reserve(limit_);
  } catch (const std::bad_alloc&) {  // NOLINT(bugprone-empty-catch): doubling goes on instead
  }
}

void RowsWriter::close_block() {
  if (!open_) return;
  for (int i = 0; i < 4; ++i) out_[count_at_ + i] = static_cast<std::uint8_t>(rows_ >> (8 * i));
  open_ = false;
}

std::string RowsWriter::add(sqlite3_stmt* stmt, bool first) {
  const int columns = sqlite3_column_count(stmt);
  if (first || !open_) {
    close_block();
    if (!fits(4)) return too_large();
    put_u32(static_cast<std::uint32_t>(columns));
    for (int i = 0; i < columns; ++i) {
      const char* name = sqlite3_column_name(stmt, i);
      const std::string valid = sqlite::to_valid_utf8(name != nullptr ? name : "");
      if (!fits(4 + valid.size())) return too_large();
      put_u32(static_cast<std::uint32_t>(valid.size()));
      put_raw(valid.data(), valid.size());
    }
    if (!fits(4)) return too_large();
    count_at_ = out_.size();
    put_u32(0);
    rows_ = 0;
    open_ = true;
  }
  // The sizes are known before any value is copied (a zeroblob is not expanded to learn its
  // size), so an oversized row is refused before it is built.
  std::size_t need = 0;
  for (int i = 0; i < columns; ++i) {
    const int type = sqlite3_column_type(stmt, i);
    need += 9;
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
      need += static_cast<std::size_t>(sqlite3_column_bytes(stmt, i));
    }
    if (need > limit_) return too_large();
  }
  if (!fits(need)) return too_large();
  reserve(need);
  for (int i = 0; i < columns; ++i) {
    switch (sqlite3_column_type(stmt, i)) {
      case SQLITE_INTEGER: {
        const std::int64_t n = sqlite3_column_int64(stmt, i);
        if (n >= std::numeric_limits<std::int32_t>::min() &&
            n <= std::numeric_limits<std::int32_t>::max()) {
          put_u8(static_cast<std::uint8_t>(RowTag::Int32));
          put_u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(n)));
        } else {
          put_u8(static_cast<std::uint8_t>(RowTag::Int64));
          const auto u = static_cast<std::uint64_t>(n);
          put_u32(static_cast<std::uint32_t>(u));
          put_u32(static_cast<std::uint32_t>(u >> 32));
        }
        break;
      }
      case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(stmt, i);
        if (!std::isfinite(d)) {
          put_u8(static_cast<std::uint8_t>(RowTag::Null));
          break;
        }
        std::uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        put_u8(static_cast<std::uint8_t>(RowTag::Real));
        put_u32(static_cast<std::uint32_t>(bits));
        put_u32(static_cast<std::uint32_t>(bits >> 32));
        break;
      }
      case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        const std::string_view text(p != nullptr ? p : "",
                                    static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
        if (!sqlite::is_valid_utf8(text)) {
          put_u8(static_cast<std::uint8_t>(RowTag::Null));
          break;
        }
        put_u8(static_cast<std::uint8_t>(RowTag::Text));
        put_u32(static_cast<std::uint32_t>(text.size()));
        put_raw(text.data(), text.size());
        break;
      }
      case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(stmt, i);
        const auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt, i));
        put_u8(static_cast<std::uint8_t>(RowTag::Blob));
        put_u32(static_cast<std::uint32_t>(n));
        put_raw(p, n);
        break;
      }
      default:
        put_u8(static_cast<std::uint8_t>(RowTag::Null));
        break;
    }
  }
  ++rows_;
  return {};
}

Bytes RowsWriter::take() {
  close_block();
  Bytes out = std::move(out_);
  out_.clear();
  return out;
}

}  // namespace pemra
