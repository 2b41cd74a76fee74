// The harness's request stream cut into frames, however its writes cut it.
#include "main/harness_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace pemra::harness {
namespace {

Bytes frame_of(const std::string& payload) {
  Bytes out;
  const auto n = static_cast<std::uint32_t>(payload.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// What a reader makes of `stream` written in pieces of `piece` bytes (0: in one write): each
// payload, then "<end>" or "<cut>".
std::vector<std::string> read_all(const Bytes& stream, std::size_t piece) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  std::thread writer([&] {
    const std::size_t step = piece == 0 ? stream.size() : piece;
    for (std::size_t at = 0; at < stream.size(); at += step) {
      const std::size_t n = std::min(step, stream.size() - at);
      EXPECT_EQ(::write(fds[1], stream.data() + at, n), static_cast<ssize_t>(n));
    }
    ::close(fds[1]);
  });
  std::vector<std::string> seen;
  RequestReader reader(fds[0]);
  for (;;) {
    std::span<const std::uint8_t> payload;
    const RequestReader::Next next = reader.next(&payload);
    if (next != RequestReader::Next::Frame) {
      seen.push_back(next == RequestReader::Next::End ? "<end>" : "<cut>");
      break;
    }
    seen.emplace_back(payload.begin(), payload.end());
  }
  writer.join();
  ::close(fds[0]);
  return seen;
}

TEST(RequestReader, HandsOutEachFrameWholeHoweverTheWritesCutIt) {
  const std::string large(300'000, 'L');  // larger than one read takes
  Bytes stream;
  for (const std::string& p : {std::string("a"), std::string(), large, std::string("bc"), large}) {
    const Bytes f = frame_of(p);
    stream.insert(stream.end(), f.begin(), f.end());
  }
  const std::vector<std::string> expected{"a", "", large, "bc", large, "<end>"};
  for (const std::size_t piece : {0, 1, 3, 5, 4096, 65'537}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(read_all(stream, piece), expected);
  }
}

TEST(RequestReader, TellsAnEndBetweenFramesFromOneInsideAFrame) {
  const Bytes whole = frame_of("abc");
  const struct {
    Bytes stream;
    std::vector<std::string> seen;
  } cases[] = {
      {{}, {"<end>"}},
      {{3, 0}, {"<end>"}},  // inside a length: no frame had begun
      {Bytes(whole.begin(), whole.end() - 1), {"<cut>"}},
      {whole, {"abc", "<end>"}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_all(c.stream, 1), c.seen);
}

}  // namespace
}  // namespace pemra::harness
