/*
 * Decodes a PNG within a single pixel buffer: the chunk list is checked, the header tested for the
 * plain kinds handled here, the IDAT data joined and inflated whole, and each row unfiltered in
 * place. The buffer then passes to the pixbuf, which frees it through free_pixels. Input that does
 * not qualify ends in an empty optional, while a decompressor that cannot be allocated throws.
 */
#include "image/png_decode.h"

#include <libdeflate.h>

#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "image/parallel.h"
#include "image/png_filter.h"

namespace pemra::image {
namespace {

constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// Points into the file's bytes, which must outlive it.
struct Chunk {
  std::string_view type;
  const std::uint8_t* data;
  std::size_t size;
};

// The chunks up to IEND, each with a good CRC; nothing when one runs past the end or fails its CRC.
std::optional<std::vector<Chunk>> chunks_of(const Bytes& bytes) {
  std::vector<Chunk> chunks;
  for (std::size_t at = 8;;) {
    // The least a chunk takes: 4 bytes each of length, type and CRC. at never passes the end, so
    // the subtraction cannot wrap.
    if (bytes.size() - at < 12) return std::nullopt;
    const std::size_t size = be32(&bytes[at]);
    // Compared with what is left rather than added to at, so no sum can overflow.
    if (size > bytes.size() - at - 12) return std::nullopt;
    const std::uint8_t* type = &bytes[at + 4];
    if (libdeflate_crc32(0, type, size + 4) != be32(type + 4 + size)) return std::nullopt;
    chunks.push_back({{reinterpret_cast<const char*>(type), 4}, type + 4, size});
    if (chunks.back().type == "IEND") return chunks;
    at += 12 + size;
  }
}

struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

void free_pixels(guchar* pixels, gpointer) {
  delete[] pixels;
}

}  // namespace

std::optional<Pixbuf> decode_plain_png(const Bytes& bytes, std::uint64_t max_pixels) {
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) return std::nullopt;
  const auto chunks = chunks_of(bytes);
  // front() exists: a list that comes back holds at least IEND.
  if (!chunks || chunks->front().type != "IHDR" || chunks->front().size != 13) return std::nullopt;
  const std::uint8_t* header = chunks->front().data;
  const std::uint32_t width = be32(header);
  const std::uint32_t height = be32(header + 4);
  // Bit depth 8; colour type RGB (2) or RGBA (6); deflate; the one filter method; not interlaced.
  const bool plain = header[8] == 8 && (header[9] == 2 || header[9] == 6) && header[10] == 0 &&
                     header[11] == 0 && header[12] == 0;
  const int channels = header[9] == 6 ? 4 : 3;
  // gdk-pixbuf takes the row's length as an int, hence the bound on width times channels.
  if (!plain || width == 0 || height == 0 || std::uint64_t{width} * height > max_pixels ||
      std::uint64_t{width} * channels > std::numeric_limits<int>::max())
    return std::nullopt;
  std::vector<std::uint8_t> stream;
  for (const Chunk& chunk : *chunks) {
    // A transparent colour needs an alpha channel the file does not have.
    if (chunk.type == "tRNS") return std::nullopt;
    if (chunk.type == "IDAT") stream.insert(stream.end(), chunk.data, chunk.data + chunk.size);
  }

  const std::size_t row_bytes = std::size_t{width} * channels;
  // Each row has a filter type byte before it: 2 x 2 RGB pixels inflate to (6 + 1) * 2 = 14 bytes.
  const std::size_t size = (row_bytes + 1) * height;
  std::unique_ptr<std::uint8_t[]> pixels = touched_buffer(size);
  std::unique_ptr<libdeflate_decompressor, DecompressorFree> inflater(
      libdeflate_alloc_decompressor());
  if (!inflater) throw std::bad_alloc();
  std::size_t inflated = 0;
  // More output than size fails in libdeflate, less shows in inflated.
  if (libdeflate_zlib_decompress(inflater.get(), stream.data(), stream.size(), pixels.get(), size,
                                 &inflated) != LIBDEFLATE_SUCCESS ||
      inflated != size)
    return std::nullopt;
  std::vector<std::uint8_t>().swap(stream);
  // Row y moves up by y + 1 bytes (the filter type bytes before it), over bytes already read.
  std::uint8_t* data = pixels.get();
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* filtered = data + y * (row_bytes + 1);
    // With 6-byte rows, the bytes of row 1 are read from offset 8 on and written from offset 6.
    std::uint8_t* row = data + y * row_bytes;
    if (!unfilter_row(filtered[0], y > 0 ? row - row_bytes : nullptr, filtered + 1, row, row_bytes,
                      channels))
      return std::nullopt;
  }
  Pixbuf picture(gdk_pixbuf_new_from_data(data, GDK_COLORSPACE_RGB, channels == 4 ? TRUE : FALSE, 8,
                                          static_cast<int>(width), static_cast<int>(height),
                                          static_cast<int>(row_bytes), free_pixels, nullptr));
  // The pixbuf owns the buffer only once it exists; without one, the unique_ptr still frees it.
  if (picture) pixels.release();
  return picture;
}

}  // namespace pemra::image
