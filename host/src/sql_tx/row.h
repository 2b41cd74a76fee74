// Rows read back from the database, written straight into the wire form of a select's reply while
// the statement is stepped (no tree of values in between). The page decodes it into row objects
// (app/host/rowsCodec.ts). Little-endian throughout:
//
//   reply  := block*                      one block per statement of the text that gave rows
//   block  := u32 C, C x name, u32 R, u32 V, V bytes: R x C x value, u32 T, T bytes of ASCII
//   name   := u32 N, N bytes of UTF-8 (ill-formed sequences replaced by U+FFFD)
//   value  := u8 tag, then by tag: 0 NULL | 1 i32 | 2 i64 | 3 f64 | 4 u32 N, N bytes of UTF-8 text
//             | 5 u32 N, N bytes of a BLOB | 6 u32 N: the next N characters of the block's ASCII
//
// By storage class: NULL -> 0, INTEGER -> 1 or 2, REAL -> 3 (infinite -> 0), TEXT -> 6 when it is
// ASCII of at most kShortText bytes, else 4 (not UTF-8 -> 0), BLOB -> 5. The short ASCII texts of a
// block follow its values, one after the other, so that the page turns them all into one string
// at once and takes each as a piece of it: a decoder call per text cost more than the rest of its
// value. A repeated column name is written as it stands; the page keeps the first position and the
// last value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "main/command.h"

struct sqlite3_stmt;
struct sqlite3_value;

namespace pemra {

// The most one select reply may carry: the page must be able to hold it (and so must the host).
inline constexpr std::size_t kMaxRowsReplyBytes = std::size_t{256} << 20;

enum class RowTag : std::uint8_t {
  Null = 0,
  Int32 = 1,
  Int64 = 2,
  Real = 3,
  Text = 4,
  Blob = 5,
  ShortAscii = 6
};

// The longest text written into a block's ASCII (longer ones are decoded well enough alone).
inline constexpr std::size_t kShortText = 1024;

class RowsWriter {
 public:
  explicit RowsWriter(std::size_t limit = kMaxRowsReplyBytes) : limit_(limit) {}

  // Appends the row `stmt` is on (a RowSink); `first` starts a new block with the statement's
  // column names. Refuses, before copying it, a value that would take the reply past the limit,
  // and takes back what it wrote of that row: the error text then names the limit.
  std::string add(sqlite3_stmt* stmt, bool first);

  // The reply; the writer is empty afterwards.
  Bytes take();

 private:
  // The reply's size so far: what is written, the open block's ASCII and its length.
  std::size_t size() const { return used_ + (open_ ? 4 + ascii_.size() : 0); }
  bool fits(std::size_t more) const { return more <= limit_ - size(); }
  std::string too_large() const;
  // Room for `more` bytes after what is written; the caller fills all of it.
  std::uint8_t* room(std::size_t more) {
    const std::size_t want = used_ + more;
    if (want > out_.size()) grow(want);
    std::uint8_t* at = out_.data() + used_;
    used_ = want;
    return at;
  }
  // Makes out_ at least `want` bytes long.
  void grow(std::size_t want);
  void put_u32(std::uint32_t v);
  void put_raw(const void* data, std::size_t size);
  void close_block();
  // Past kReserveWholeFrom a reply reserves up to its limit at once: growing by doubling faulted in
  // the fresh pages of every larger buffer and copied the rows into each, about twice the reply's
  // size in page faults and copies, which made them the larger part of a big select's time.
  static constexpr std::size_t kReserveWholeFrom = std::size_t{256} << 10;
  // A reply up to this size is written into a buffer kept between replies; a larger one moves on
  // to the reservation of its limit.
  static constexpr std::size_t kKeptRoom = std::size_t{16} << 20;
  // The buffer is zeroed ahead of the rows, as far as the reply is long up to this, so that a row
  // is not a resize of its own.
  static constexpr std::size_t kZeroedAhead = std::size_t{16} << 10;
  // The room a reply and its block's short texts take at their first write.
  static constexpr std::size_t kFirstRoom = std::size_t{32} << 10;
  static constexpr std::size_t kFirstAscii = std::size_t{16} << 10;

  std::size_t limit_;
  Bytes out_;                 // the reply so far, then zeroed room for the next rows
  std::size_t used_ = 0;      // how much of out_ is the reply
  std::size_t count_at_ = 0;  // where the open block's row count goes, then its values' length
  std::string ascii_;         // the open block's short ASCII texts
  std::uint32_t rows_ = 0;
  bool open_ = false;
};

// The refusal of a select reply larger than `limit` bytes.
std::string rows_too_large_text(std::size_t limit);

}  // namespace pemra
