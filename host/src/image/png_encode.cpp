#include "image/png_encode.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "image/parallel.h"
#include "image/png_filter.h"

namespace pemra::image {
namespace {

constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
// The zlib stream's header: deflate with a 32 KiB window, default level, no dictionary.
constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x9c};
constexpr std::size_t kWindow = 32768;
// zlib's level 6 searching fewer candidates for a match and keeping the longest it may find. On a
// 24-megapixel photograph's grain that is three to four times as fast as level 6 (an encoding that
// cannot fit pays for its bytes up to the limit), at about the size the web view's own encoder
// gives (+0.5%; level 6: -9%); on screens it comes out a little smaller than level 6, since flat
// areas make long matches.
constexpr int kGoodMatch = 8;
constexpr int kLazyMatch = 16;
constexpr int kNiceMatch = 258;
constexpr int kMaxChain = 32;
// Filtered bytes a strip: large enough that the few bytes each strip adds do not count, small
// enough that every core gets several. The cut depends on the picture alone, so that a picture
// comes out the same on any machine.
constexpr std::size_t kMinStripBytes = 128 * 1024;
constexpr std::size_t kMaxStripBytes = 1024 * 1024;
constexpr std::size_t kStripsWanted = 32;
constexpr std::size_t kOutputStep = 16 * 1024;
// Signature, IHDR, IEND, the zlib header and its closing Adler-32; each strip adds a chunk's 12.
constexpr std::size_t kFixedBytes = 8 + 25 + 12 + 2 + 4;
constexpr std::size_t kChunkBytes = 12;

void put32(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// A chunk whose data is the pieces in order.
void put_chunk(Bytes& out, const char* type,
               std::initializer_list<std::pair<const std::uint8_t*, std::size_t>> pieces) {
  std::size_t length = 0;
  for (const auto& [data, size] : pieces) length += size;
  put32(out, static_cast<std::uint32_t>(length));
  const auto* type_bytes = reinterpret_cast<const std::uint8_t*>(type);
  out.insert(out.end(), type_bytes, type_bytes + 4);
  uLong crc = crc32(0, type_bytes, 4);
  for (const auto& [data, size] : pieces) {
    out.insert(out.end(), data, data + size);
    crc = crc32(crc, data, static_cast<uInt>(size));
  }
  put32(out, static_cast<std::uint32_t>(crc));
}

struct Strip {
  Bytes deflated;
  uLong adler = 1;           // of the strip's filtered bytes alone
  std::size_t filtered = 0;  // their count
};

class Deflater {
 public:
  Deflater() {
    if (deflateInit2(&z_, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::bad_alloc();
    deflateTune(&z_, kGoodMatch, kLazyMatch, kNiceMatch, kMaxChain);
  }
  ~Deflater() { deflateEnd(&z_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  z_stream* operator->() { return &z_; }
  z_stream* get() { return &z_; }

 private:
  z_stream z_{};
};

}  // namespace

Encoding encode_png(const Pixels& pixels, std::size_t max_bytes) {
  const std::size_t row_bytes = static_cast<std::size_t>(pixels.width) * pixels.channels;
  const std::size_t line = row_bytes + 1;
  const auto height = static_cast<std::size_t>(pixels.height);
  const std::size_t strip_bytes =
      std::clamp(line * height / kStripsWanted, kMinStripBytes, kMaxStripBytes);
  const std::size_t strip_rows = std::max<std::size_t>(1, strip_bytes / line);
  const std::size_t strips = (height + strip_rows - 1) / strip_rows;
  // Rows before a strip whose filtered bytes fill its dictionary.
  const std::size_t dictionary_rows = (kWindow + line - 1) / line;

  // Every strip's output only grows, so once what they have written passes the budget the file
  // would too: stop then.
  std::atomic<std::size_t> written{kFixedBytes + kChunkBytes * strips};
  std::atomic<bool> over{written.load() > max_bytes};
  std::vector<Strip> out(strips);
  parallel_for(strips, [&](std::size_t s) {
    if (over) return;
    const std::size_t first = s * strip_rows;
    const std::size_t end = std::min(height, first + strip_rows);
    const std::size_t before = std::min(first, dictionary_rows);
    Bytes filtered((before + end - first) * line);
    RowFilter filter(row_bytes, pixels.channels);
    for (std::size_t y = first - before; y < end; ++y) {
      filter.filter(y > 0 ? pixels.row(static_cast<int>(y - 1)) : nullptr,
                    pixels.row(static_cast<int>(y)), filtered.data() + (y - first + before) * line);
    }
    Strip& strip = out[s];
    const std::uint8_t* own = filtered.data() + before * line;
    strip.filtered = (end - first) * line;
    strip.adler = adler32(1, own, static_cast<uInt>(strip.filtered));

    Deflater z;
    if (before > 0) {
      const std::size_t size = std::min(kWindow, before * line);
      deflateSetDictionary(z.get(), own - size, static_cast<uInt>(size));
    }
    z->next_in = const_cast<Bytef*>(own);
    z->avail_in = static_cast<uInt>(strip.filtered);
    // The last strip ends the stream; the others end on a byte boundary, so that the next one's
    // output follows it directly.
    const int flush = s + 1 == strips ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
      const std::size_t at = strip.deflated.size();
      strip.deflated.resize(at + kOutputStep);
      z->next_out = strip.deflated.data() + at;
      z->avail_out = kOutputStep;
      const int rc = deflate(z.get(), flush);
      if (rc == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
      const std::size_t made = kOutputStep - z->avail_out;
      strip.deflated.resize(at + made);
      if (written.fetch_add(made) + made > max_bytes) over = true;
      if (over) return;
      const bool done = flush == Z_FINISH ? rc == Z_STREAM_END : z->avail_out != 0;
      if (done) break;
    }
  });
  if (over) return TooLarge{};

  uLong adler = out.front().adler;
  for (std::size_t s = 1; s < strips; ++s)
    adler = adler32_combine(adler, out[s].adler, static_cast<z_off_t>(out[s].filtered));
  const std::uint8_t closing[4] = {
      static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
      static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
  Bytes png;
  png.reserve(written.load());
  png.insert(png.end(), kSignature, kSignature + 8);
  Bytes header;
  put32(header, static_cast<std::uint32_t>(pixels.width));
  put32(header, static_cast<std::uint32_t>(pixels.height));
  // Bit depth 8, colour type RGB or RGBA, deflate, adaptive filters, not interlaced.
  header.insert(header.end(),
                {8, static_cast<std::uint8_t>(pixels.channels == 4 ? 6 : 2), 0, 0, 0});
  put_chunk(png, "IHDR", {{header.data(), header.size()}});
  for (std::size_t s = 0; s < strips; ++s) {
    const Bytes& d = out[s].deflated;
    put_chunk(png, "IDAT",
              {{kZlibHeader, s == 0 ? 2u : 0u},
               {d.data(), d.size()},
               {closing, s + 1 == strips ? 4u : 0u}});
    Bytes().swap(out[s].deflated);
  }
  put_chunk(png, "IEND", {});
  return png;
}

}  // namespace pemra::image
