/*
 * Encodes bytes straight into the tail of a string, which is grown once to its final length and
 * then filled through a raw pointer.
 */
#include "main/base64.h"

namespace pemra {

void append_base64(std::span<const std::uint8_t> bytes, std::string& out) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::size_t start = out.size();
  // Rounds up to whole groups of four digits: 4 bytes give (4 + 2) / 3 * 4 = 8. The writes below
  // fill exactly this room.
  out.resize(start + (bytes.size() + 2) / 3 * 4);
  char* to = out.data() + start;
  std::size_t i = 0;
  // Three bytes make four digits; the loop sees whole groups only.
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group =
        (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    *to++ = kDigits[group >> 18];
    *to++ = kDigits[(group >> 12) & 63];
    *to++ = kDigits[(group >> 6) & 63];
    *to++ = kDigits[group & 63];
  }
  // One byte left gives two digits and "==", two give three digits and "=".
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    const std::uint32_t group =
        (std::uint32_t{bytes[i]} << 16) | (rest == 2 ? std::uint32_t{bytes[i + 1]} << 8 : 0);
    *to++ = kDigits[group >> 18];
    *to++ = kDigits[(group >> 12) & 63];
    *to++ = rest == 2 ? kDigits[(group >> 6) & 63] : '=';
    *to++ = '=';
  }
}

}  // namespace pemra
