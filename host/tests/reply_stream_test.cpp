/*
 * Reads a reply back through its GInputStream in the ways a consumer can: asynchronously to the
 * end, with blocking reads and skips, and with a cancelled request. The bytes follow a counting
 * pattern, so a lost, repeated or misplaced piece shows in the comparison. Asynchronous results
 * arrive through a GLib main loop, which each such test runs until the callback quits it.
 */
#include "main/reply_stream.h"

#include <gtest/gtest.h>

#include <numeric>

namespace pemra {
namespace {

// Byte i is i modulo 256, because the 8-bit counter wraps: byte 255 is 255 and byte 256 is 0
// again.
Bytes counting(std::size_t n) {
  Bytes data(n);
  std::iota(data.begin(), data.end(), std::uint8_t{0});
  return data;
}

// What WebKit does with a command scheme answer: asynchronous reads of 8 KiB until one gives 0.
struct AsyncReader {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  GInputStream* stream;
  std::uint8_t buffer[8192];
  Bytes got;
  std::size_t most = 0;
  int reads = 0;

  explicit AsyncReader(GInputStream* s) : stream(s) {}
  ~AsyncReader() { g_main_loop_unref(loop); }

  // Starts one read; its callback stores the bytes and starts the next, so a single read is
  // pending at a time and `buffer` can be reused. The object's address is handed to GLib, so it
  // must stay in place until the loop ends.
  void next() {
    g_input_stream_read_async(
        stream, buffer, sizeof buffer, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer p) {
          auto* self = static_cast<AsyncReader*>(p);
          const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
          ASSERT_GE(n, 0);
          ++self->reads;
          // A read of 0 bytes marks the end and is the only step that quits the loop.
          if (n == 0) return g_main_loop_quit(self->loop);
          self->most = std::max(self->most, static_cast<std::size_t>(n));
          self->got.insert(self->got.end(), self->buffer, self->buffer + n);
          self->next();
        },
        this);
  }
};

TEST(ReplyStream, AsyncReadsGiveTheWholeReplyInPiecesThatStayInline) {
  // The edges around one piece: nothing, one byte, exactly one piece, one byte more, and 5 MiB for
  // many pieces.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kReplyPieceBytes,
                                 kReplyPieceBytes + 1, std::size_t{5} << 20}) {
    SCOPED_TRACE(size);
    const Bytes data = counting(size);
    GInputStream* stream = reply_stream_new(data);
    AsyncReader reader(stream);
    reader.next();
    g_main_loop_run(reader.loop);
    EXPECT_EQ(reader.got, data);
    EXPECT_LE(reader.most, kReplyPieceBytes);
    // The size divided by the piece size, rounded up, plus the final read of 0. An empty reply
    // takes 1 read, and one byte more than a piece takes 2 + 1 = 3.
    EXPECT_EQ(reader.reads, static_cast<int>((size + kReplyPieceBytes - 1) / kReplyPieceBytes) + 1);
    g_object_unref(stream);
  }
}

TEST(ReplyStream, BlockingReadsAndSkipsWalkTheSameBytes) {
  const Bytes data = counting(10000);
  GInputStream* stream = reply_stream_new(data);
  std::uint8_t buffer[3];
  ASSERT_EQ(g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr), 3);
  EXPECT_EQ(buffer[2], 2);
  // 3 bytes read and 9990 skipped put the position at 9993, where the next byte is 9993 modulo 256
  // = 9.
  EXPECT_EQ(g_input_stream_skip(stream, 9990, nullptr, nullptr), 9990);
  EXPECT_EQ(g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr), 3);
  EXPECT_EQ(buffer[0], static_cast<std::uint8_t>(9993));
  // 9996 of the 10000 bytes are used up, so a skip of 100 covers just the last 4 and reports that
  // number.
  EXPECT_EQ(g_input_stream_skip(stream, 100, nullptr, nullptr), 4);
  EXPECT_EQ(g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr), 0);
  EXPECT_TRUE(g_input_stream_close(stream, nullptr, nullptr));
  g_object_unref(stream);
}

TEST(ReplyStream, ACancelledReadFails) {
  GInputStream* stream = reply_stream_new(counting(10));
  GCancellable* cancellable = g_cancellable_new();
  // Cancelled before the read starts, so the read must fail even though 10 bytes are ready.
  g_cancellable_cancel(cancellable);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  struct State {
    GMainLoop* loop;
    bool cancelled = false;
  } state{loop};
  std::uint8_t buffer[16];
  g_input_stream_read_async(
      stream, buffer, sizeof buffer, G_PRIORITY_DEFAULT, cancellable,
      [](GObject* source, GAsyncResult* result, gpointer p) {
        auto* s = static_cast<State*>(p);
        GError* error = nullptr;
        EXPECT_EQ(g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error), -1);
        s->cancelled = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (error != nullptr) g_error_free(error);
        g_main_loop_quit(s->loop);
      },
      &state);
  g_main_loop_run(loop);
  EXPECT_TRUE(state.cancelled);
  g_main_loop_unref(loop);
  g_object_unref(cancellable);
  g_object_unref(stream);
}

}  // namespace
}  // namespace pemra
