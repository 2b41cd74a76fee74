/*
 * Decodes a packed body in two stages: unpack_statement reads the head and the query and leaves
 * the values as a span, which unpack_values later turns into bound values. That span points into
 * the body, so the body must outlive it. packed_place reads the head alone, so a step whose
 * remainder is unreadable can still fail in its turn. All three read through Reader, which checks
 * the bytes left before it moves.
 */
#include "sql_tx/packed.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "sqlite/utf8.h"

namespace pemra {
namespace {

constexpr std::uint8_t kPackedForm = 1;
constexpr std::uint8_t kPackedStepForm = 2;

// Reads the packed form front to back; every read fails once the bytes run out.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::optional<std::uint8_t> u8() {
    if (left() < 1) return std::nullopt;
    return bytes_[at_++];
  }
  std::optional<std::uint32_t> u32() { return little_endian<std::uint32_t>(); }
  std::optional<std::uint64_t> u64() { return little_endian<std::uint64_t>(); }
  std::optional<double> f64() {
    const auto bits = u64();
    if (!bits) return std::nullopt;
    double v = 0;
    // Copies the bit pattern unchanged, so NaN and infinities pass through here.
    std::memcpy(&v, &*bits, sizeof v);
    return v;
  }
  // A u32 length and that many bytes.
  std::optional<std::span<const std::uint8_t>> sized() {
    const auto size = u32();
    // Comparing with what is left, not adding to at_, cannot overflow. A length of 5 with 2 bytes
    // behind it is refused; the length itself stays consumed, so callers stop at the first
    // failure.
    if (!size || left() < *size) return std::nullopt;
    const auto out = bytes_.subspan(at_, *size);
    at_ += *size;
    return out;
  }
  std::span<const std::uint8_t> rest() const { return bytes_.subspan(at_); }
  std::size_t left() const { return bytes_.size() - at_; }

 private:
  template <class T>
  std::optional<T> little_endian() {
    if (left() < sizeof(T)) return std::nullopt;
    T v = 0;
    // Runs from the highest byte down, whatever the host's byte order: 2C 01 00 00 gives 0, 0, 1,
    // then 1 * 256 + 44 = 300.
    for (std::size_t i = sizeof(T); i-- > 0;) v = static_cast<T>(v << 8) | bytes_[at_ + i];
    at_ += sizeof(T);
    return v;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

template <class T>
sqlite::Result<T> refuse(std::string_view command, const std::string& why) {
  return sqlite::Result<T>::fail("command " + std::string(command) + ": packed statement " + why);
}

}  // namespace

sqlite::Result<PackedStatement> unpack_statement(std::span<const std::uint8_t> body,
                                                 std::string_view command) {
  using R = sqlite::Result<PackedStatement>;
  Reader in(body);
  // An empty body reads as form 0, which is neither form, and is refused as unknown.
  const std::uint8_t form = in.u8().value_or(0);
  if (form != kPackedForm && form != kPackedStepForm)
    return refuse<PackedStatement>(command, "of an unknown form");
  const auto tx_id = in.u64();
  std::optional<std::uint64_t> seq;
  if (tx_id && form == kPackedStepForm) {
    seq = in.u64();
    if (!seq) return refuse<PackedStatement>(command, "cut short");
    if (*seq == 0) return refuse<PackedStatement>(command, "has step 0, the begin's");
  }
  // A failed u64 consumes nothing, so without the test on tx_id the bytes of a truncated id would
  // be read as the query's length. A missing id ends in the same "cut short".
  const auto query = tx_id ? in.sized() : std::nullopt;
  if (!query) return refuse<PackedStatement>(command, "cut short");
  if (!sqlite::is_valid_utf8(as_text(*query)))
    return refuse<PackedStatement>(command, "query is not UTF-8");
  // The query is copied; the values still borrow from the body.
  return R::ok(PackedStatement{*tx_id, seq, std::string(as_text(*query)), in.rest()});
}

std::optional<PackedPlace> packed_place(std::span<const std::uint8_t> body) {
  Reader in(body);
  // An empty optional never equals the form, so an empty body has no place either.
  if (in.u8() != kPackedStepForm) return std::nullopt;
  const auto tx_id = in.u64();
  const auto seq = tx_id ? in.u64() : std::nullopt;
  if (!seq || *seq == 0) return std::nullopt;
  return PackedPlace{*tx_id, *seq};
}

sqlite::Result<std::vector<sqlite::SqlValue>> unpack_values(std::span<const std::uint8_t> values,
                                                            std::string_view command) {
  using R = sqlite::Result<std::vector<sqlite::SqlValue>>;
  Reader in(values);
  const auto count = in.u32();
  if (!count) return refuse<std::vector<sqlite::SqlValue>>(command, "cut short");
  std::vector<sqlite::SqlValue> out;
  // Each value takes a byte at least: a count beyond the bytes left is refused below, not reserved.
  out.reserve(std::min<std::size_t>(*count, in.left()));
  // For example 02 00 00 00, 00, 02 01 00 00 00 41 gives two values: NULL and the text "A".
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto fail = [&](const std::string& why) {
      return refuse<std::vector<sqlite::SqlValue>>(command,
                                                   "value " + std::to_string(i + 1) + " " + why);
    };
    const auto tag = in.u8();
    if (!tag) return fail("cut short");
    // The enum's underlying type is a byte, so an unknown tag casts without harm and matches no
    // case. Known tags leave by `continue`; only unknown ones reach the refusal after the switch.
    switch (static_cast<PackedTag>(*tag)) {
      case PackedTag::Null:
        out.emplace_back(std::monostate{});
        continue;
      case PackedTag::Real: {
        const auto v = in.f64();
        if (!v) return fail("cut short");
        out.emplace_back(*v);
        continue;
      }
      case PackedTag::Text: {
        const auto text = in.sized();
        if (!text) return fail("cut short");
        if (!sqlite::is_valid_utf8(as_text(*text))) return fail("is not UTF-8");
        out.emplace_back(std::string(as_text(*text)));
        continue;
      }
      case PackedTag::Blob: {
        const auto blob = in.sized();
        if (!blob) return fail("cut short");
        out.emplace_back(sqlite::Blob(blob->begin(), blob->end()));
        continue;
      }
    }
    return fail("has the unknown tag " + std::to_string(*tag));
  }
  // A count lower than the values sent would otherwise drop parameters silently: count 1 followed
  // by two Null tags leaves one byte and is refused.
  if (in.left() != 0)
    return refuse<std::vector<sqlite::SqlValue>>(command, "has bytes after its last value");
  return R::ok(std::move(out));
}

}  // namespace pemra
