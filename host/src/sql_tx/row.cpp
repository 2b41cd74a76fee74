#include "sql_tx/row.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#include "main/kept_buffers.h"
#include "sqlite/utf8.h"

namespace pemra {

namespace {

// Little-endian stores at `p`, which the caller has made room for.
std::uint8_t* store_u32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
  return p + 4;
}

std::uint8_t* store_u64(std::uint8_t* p, std::uint64_t v) {
  return store_u32(store_u32(p, static_cast<std::uint32_t>(v)),
                   static_cast<std::uint32_t>(v >> 32));
}

// Eight bytes at a time: byte by byte this loop was a third of the writer's own time.
bool is_ascii(const char* text, std::size_t n) {
  std::uint64_t any = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text + i, sizeof word);
    any |= word;
  }
  for (; i < n; ++i) any |= static_cast<unsigned char>(text[i]);
  return (any & 0x8080808080808080ULL) == 0;
}

std::uint8_t* store_tag(std::uint8_t* p, RowTag tag) {
  *p = static_cast<std::uint8_t>(tag);
  return p + 1;
}

}  // namespace

std::string rows_too_large_text(std::size_t limit) {
  return "the query's result is larger than " + std::to_string(limit >> 20) +
         " MiB, the most one reply may carry: select fewer rows or columns";
}

std::string RowsWriter::too_large() const {
  return rows_too_large_text(limit_);
}

void RowsWriter::grow(std::size_t want) {
  if (want > kReserveWholeFrom && want <= kKeptRoom && out_.capacity() < kKeptRoom) {
    // A buffer kept from an earlier large reply first: its pages are mapped already, where fresh
    // ones cost a fault each (kept_buffers.h). The reply goes back there once it is sent.
    Bytes kept = kept_buffers::room(kKeptRoom);
    kept.assign(out_.begin(), out_.end());
    out_.swap(kept);
  } else if (want <= kFirstRoom && out_.capacity() < kFirstRoom) {
    // A small reply takes one block of memory for all of it: grown from nothing, a feed page's
    // buffer was allocated, zeroed and copied a dozen times over before it held its rows.
    out_.reserve(kFirstRoom);
  } else if (want > out_.capacity() && want > kReserveWholeFrom && out_.capacity() < limit_) {
    // Address space only: the pages are touched as rows arrive. Where the system refuses that
    // much, the buffer grows as before.
    try {
      out_.reserve(limit_);
    } catch (const std::bad_alloc&) {  // NOLINT(bugprone-empty-catch): doubling goes on instead
    }
  }
  std::size_t size = want + std::min(want, kZeroedAhead);
  // Up to the end of the block there is, not into a larger one for the room ahead alone.
  if (size > out_.capacity() && want <= out_.capacity()) size = out_.capacity();
  out_.resize(size);
}

void RowsWriter::put_u32(std::uint32_t v) {
  store_u32(room(4), v);
}

void RowsWriter::put_raw(const void* data, std::size_t size) {
  std::uint8_t* at = room(size);
  if (size > 0) std::memcpy(at, data, size);
}

void RowsWriter::close_block() {
  if (!open_) return;
  store_u32(out_.data() + count_at_, rows_);
  store_u32(out_.data() + count_at_ + 4, static_cast<std::uint32_t>(used_ - count_at_ - 8));
  open_ = false;  // the ASCII's room was counted while open
  put_u32(static_cast<std::uint32_t>(ascii_.size()));
  put_raw(ascii_.data(), ascii_.size());
  ascii_.clear();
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
    if (!fits(12)) return too_large();
    // The block's short texts likewise (kept over the blocks after it: clearing keeps the room).
    if (ascii_.capacity() < kFirstAscii) ascii_.reserve(kFirstAscii);
    count_at_ = used_;
    put_u32(0);
    put_u32(0);
    rows_ = 0;
    open_ = true;
  }
  // Each value is looked up once and written as it is read. The connection is used by one thread
  // at a time, so the value objects may be read directly (what makes sqlite3_column_value's
  // "unprotected" values unsafe is a connection shared between threads). A value's size is known
  // before it is copied (a zeroblob is not expanded to learn its size): one that would take the
  // reply past the limit is refused, and the values of its row written before it are taken back.
  const std::size_t row_at = used_;
  const std::size_t ascii_at = ascii_.size();
  const auto refuse = [&] {
    used_ = row_at;
    ascii_.resize(ascii_at);
    return too_large();
  };
  for (int i = 0; i < columns; ++i) {
    sqlite3_value* value = sqlite3_column_value(stmt, i);
    switch (sqlite3_value_type(value)) {
      case SQLITE_INTEGER: {
        if (!fits(9)) return refuse();
        const std::int64_t n = sqlite3_value_int64(value);
        std::uint8_t* p = room(9);
        if (n >= std::numeric_limits<std::int32_t>::min() &&
            n <= std::numeric_limits<std::int32_t>::max()) {
          store_u32(store_tag(p, RowTag::Int32),
                    static_cast<std::uint32_t>(static_cast<std::int32_t>(n)));
          used_ -= 4;
        } else {
          store_u64(store_tag(p, RowTag::Int64), static_cast<std::uint64_t>(n));
        }
        break;
      }
      case SQLITE_FLOAT: {
        if (!fits(9)) return refuse();
        const double d = sqlite3_value_double(value);
        if (!std::isfinite(d)) {
          store_tag(room(1), RowTag::Null);
          break;
        }
        std::uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        store_u64(store_tag(room(9), RowTag::Real), bits);
        break;
      }
      case SQLITE_TEXT: {
        const auto n = static_cast<std::size_t>(sqlite3_value_bytes(value));
        if (n > limit_ || !fits(5 + n)) return refuse();
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        if (text != nullptr && n <= kShortText && is_ascii(text, n)) {
          // The characters go to the block's ASCII; the reply's size is the same.
          store_u32(store_tag(room(5), RowTag::ShortAscii), static_cast<std::uint32_t>(n));
          ascii_.append(text, n);
          break;
        }
        if (text == nullptr || !sqlite::is_valid_utf8(std::string_view(text, n))) {
          store_tag(room(1), RowTag::Null);
          break;
        }
        std::uint8_t* p =
            store_u32(store_tag(room(5 + n), RowTag::Text), static_cast<std::uint32_t>(n));
        if (n > 0) std::memcpy(p, text, n);
        break;
      }
      case SQLITE_BLOB: {
        const auto n = static_cast<std::size_t>(sqlite3_value_bytes(value));
        if (n > limit_ || !fits(5 + n)) return refuse();
        const void* blob = sqlite3_value_blob(value);
        std::uint8_t* p =
            store_u32(store_tag(room(5 + n), RowTag::Blob), static_cast<std::uint32_t>(n));
        if (n > 0) std::memcpy(p, blob, n);
        break;
      }
      default:
        if (!fits(1)) return refuse();
        store_tag(room(1), RowTag::Null);
        break;
    }
  }
  ++rows_;
  return {};
}

Bytes RowsWriter::take() {
  close_block();
  out_.resize(used_);
  Bytes out = std::move(out_);
  out_.clear();
  used_ = 0;
  return out;
}

}  // namespace pemra
