// Test side: a select's rows reply (sql_tx/row.h) read back as the JSON array of row objects the
// page ends up with, so that tests compare replies as text. BLOBs become arrays of byte numbers.
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "main/command.h"
#include "sql_tx/row.h"

namespace pemra::testing {

// A reply is a run of blocks: the number of names, each name with its length, the number of rows,
// the length of the values, the values, then the length of the ASCII and the ASCII itself. An
// empty reply gives an empty array, and one that is cut or inconsistent throws.
inline Json rows_to_json(const Bytes& b) {
  std::size_t at = 0;
  const auto need = [&](std::size_t n) {
    // at never passes b.size(), so the subtraction cannot wrap, whereas at + n could for a huge n.
    if (n > b.size() - at) throw std::runtime_error("rows reply ends early");
  };
  const auto u32 = [&] {
    need(4);
    std::uint32_t v = 0;
    // The low byte comes first: 2c 01 00 00 reads as 300.
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(b[at + i]) << (8 * i);
    at += 4;
    return v;
  };
  const auto u64 = [&] {
    // The low half is read in a statement of its own because the operands of | may be evaluated in
    // either order, and each u32() moves at.
    const std::uint64_t lo = u32();
    return lo | std::uint64_t(u32()) << 32;
  };
  const auto bytes = [&](std::size_t n) {
    need(n);
    std::string s(reinterpret_cast<const char*>(b.data() + at), n);
    at += n;
    return s;
  };
  Json rows = Json::array();
  while (at < b.size()) {
    std::vector<std::string> names(u32());
    for (auto& name : names) name = bytes(u32());
    const std::uint32_t count = u32();
    const std::uint32_t values_length = u32();
    need(values_length);
    const std::size_t values_end = at + values_length;
    // The block's ASCII, after its values.
    std::size_t ascii_at = values_end;
    std::size_t ascii_end = 0;
    {
      // Short texts lie behind the values but are needed while the values are read. So at jumps
      // ahead to fetch the ASCII's length, then returns; ascii_at and ascii_end stay behind as
      // absolute positions.
      const std::size_t values_at = at;
      at = values_end;
      ascii_end = u32();
      need(ascii_end);
      ascii_at = at;
      ascii_end += at;
      at = values_at;
    }
    for (std::uint32_t r = 0; r < count; ++r) {
      Json row = Json::object();
      for (const auto& name : names) {
        need(1);
        const auto tag = static_cast<RowTag>(b[at++]);
        // Two columns of the same name share one entry, and the later one wins.
        Json& v = row[name];
        switch (tag) {
          case RowTag::Null:
            v = nullptr;
            break;
          case RowTag::Int32:
            // The cast restores the sign: ffffffff becomes -1, not 4294967295.
            v = static_cast<std::int32_t>(u32());
            break;
          case RowTag::Int64:
            v = static_cast<std::int64_t>(u64());
            break;
          case RowTag::Real: {
            const std::uint64_t bits = u64();
            double d = 0;
            std::memcpy(&d, &bits, sizeof d);
            v = d;
            break;
          }
          case RowTag::Text:
            v = bytes(u32());
            break;
          case RowTag::ShortAscii: {
            const std::uint32_t n = u32();
            // The values hold only the length; the characters are taken from the ASCII in the
            // order in which the short texts occur.
            if (n > ascii_end - ascii_at) throw std::runtime_error("ASCII ends early");
            v = std::string(reinterpret_cast<const char*>(b.data() + ascii_at), n);
            ascii_at += n;
            break;
          }
          case RowTag::Blob: {
            const std::string s = bytes(u32());
            v = Json::array();
            for (unsigned char c : s) v.push_back(c);
            break;
          }
          default:
            throw std::runtime_error("unknown value tag");
        }
      }
      rows.push_back(std::move(row));
    }
    // need() guards only the end of the whole reply. A value that runs on into the ASCII, or ASCII
    // that no value claims, is caught here.
    if (at != values_end || ascii_at != ascii_end)
      throw std::runtime_error("block of wrong length");
    at = ascii_end;
  }
  return rows;
}

// A reply as the page would see it: its JSON text (rows decoded), or "error: " and the text.
inline std::string reply_text(const Reply& r) {
  if (!r.ok()) return "error: " + r.message;
  if (r.kind == Reply::Kind::Rows) return rows_to_json(r.data).dump();
  return r.value.dump();
}

}  // namespace pemra::testing
