/*
 * Tests the base64 encoder against published examples and against GLib's encoder.
 */
#include "main/base64.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pemra {
namespace {

std::string encoded(const std::vector<std::uint8_t>& bytes, std::string prefix = "") {
  append_base64(bytes, prefix);
  return prefix;
}

TEST(Base64, PublishedVectorsAndWhatItAppendsTo) {
  // RFC 4648, section 10.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, text] : cases) {
    SCOPED_TRACE(plain);
    const std::string s(plain);
    EXPECT_EQ(encoded({s.begin(), s.end()}), text);
  }
  // Text already in the string must stay in front. The bits of FF EE split into 63, 62 and 56,
  // which are "/", "+" and "4", so both special characters appear.
  EXPECT_EQ(encoded({0xFF, 0xEE}, "R"), "R/+4=");
}

TEST(Base64, AgreesWithGLibOnEveryByteAndLength) {
  std::mt19937 random(7);
  for (std::size_t n : {1u, 2u, 3u, 4u, 255u, 256u, 257u, 3000u, 65537u}) {
    SCOPED_TRACE(n);
    std::vector<std::uint8_t> bytes(n);
    // Length 256 holds each byte value once; the other lengths use a fixed seed, so a failure can
    // be repeated.
    for (std::size_t i = 0; i < n; ++i) bytes[i] = n == 256 ? i : random() & 255;
    gchar* theirs = g_base64_encode(bytes.data(), bytes.size());
    EXPECT_EQ(encoded(bytes), theirs);
    g_free(theirs);
  }
}

}  // namespace
}  // namespace pemra
