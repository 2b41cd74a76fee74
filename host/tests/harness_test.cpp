/*
 * Checks the frames exchanged with the harness by encoding a request or reply, decoding it again
 * and comparing the parts. A frame is a four-byte length followed by a payload, and the payload is
 * a head length, a JSON head and raw body bytes. Malformed payloads are written out by hand and
 * must give an exact error text.
 */
#include "main/harness.h"

#include <gtest/gtest.h>

namespace pemra::harness {
namespace {

// Drops the length in front, since decode_payload takes the payload alone. The frame must have at
// least four bytes.
Bytes payload_of(const Bytes& frame) {
  return Bytes(frame.begin() + 4, frame.end());
}

TEST(HarnessFrames, CarryHeadAndEveryByteOfTheBody) {
  Bytes body(256);
  for (int i = 0; i < 256; ++i) body[i] = static_cast<std::uint8_t>(i);
  const Bytes frame = encode_frame(
      {{"id", 7}, {"cmd", "plugin:echo|echo_body"}, {"headers", {{"Path", "a%20b"}}}}, body);
  std::string error;
  const auto decoded = decode_payload(payload_of(frame), &error);
  ASSERT_TRUE(decoded) << error;
  const Invoke inv = invoke_from_frame(*decoded);
  EXPECT_EQ(inv.cmd, "plugin:echo|echo_body");
  EXPECT_EQ(inv.body, body);
  // Sent as "Path" and found as "path": header names are lowered, while the value stays encoded.
  EXPECT_EQ(inv.headers.at("path"), "a%20b");
  // The head names neither window nor origin, so these values are filled in by invoke_from_frame.
  EXPECT_EQ(inv.webview_label, "main");
  EXPECT_EQ(inv.origin, "pemra://localhost");
  EXPECT_TRUE(inv.args.is_object());
}

TEST(HarnessFrames, RefuseMalformedPayloads) {
  // The first four bytes are the head's length, lowest byte first: {9, 0, 0, 0} announces nine
  // bytes where only two follow.
  const struct {
    Bytes payload;
    const char* error;
  } cases[] = {
      {{1, 0}, "frame shorter than its head length"},
      {{9, 0, 0, 0, '{', '}'}, "frame head longer than the frame"},
      {{2, 0, 0, 0, '[', ']'}, "frame head is not a JSON object"},
      {{3, 0, 0, 0, '{', 'x', '}'}, "frame head is not a JSON object"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(decode_payload(c.payload, &error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(HarnessFrames, RepliesKeepTheirKind) {
  std::string error;
  auto json = decode_payload(payload_of(encode_reply(1, Reply::json({{"a", 1}}))), &error);
  // Compares the whole head, so an additional key would fail too.
  EXPECT_EQ(json->head, (Json{{"id", 1}, {"kind", "json"}, {"value", {{"a", 1}}}}));
  auto bytes = decode_payload(payload_of(encode_reply(2, Reply::bytes({0, 255}))), &error);
  EXPECT_EQ(bytes->head.at("kind"), "bytes");
  EXPECT_EQ(bytes->body, (Bytes{0, 255}));
  auto err = decode_payload(payload_of(encode_reply(3, Reply::error("no"))), &error);
  EXPECT_EQ(err->head, (Json{{"id", 3}, {"kind", "error"}, {"message", "no"}}));
}

}  // namespace
}  // namespace pemra::harness
