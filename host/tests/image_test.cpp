// A screenshot's shrink in the host: the encoders against gdk-pixbuf's decoder, their stop at the
// byte limit, the ladder walk on real PNG, JPEG and WebP files, and the command's options.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "image/decode.h"
#include "image/jpeg_encode.h"
#include "image/png_decode.h"
#include "image/png_encode.h"
#include "image/shrink.h"
#include "main/plugins/image.h"

namespace pemra::image {
namespace {

using Paint = std::function<void(int x, int y, std::uint8_t* rgba)>;

// A picture painted pixel by pixel (RGBA, or RGB with the alpha the painter gives ignored).
Pixbuf painted(int width, int height, bool alpha, const Paint& paint) {
  // gdk_pixbuf_new does not clear its buffer. The loops below write every pixel but leave the
  // padding at the end of a row as it was, so two equal pictures may differ there.
  Pixbuf p(gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha ? TRUE : FALSE, 8, width, height));
  const int channels = alpha ? 4 : 3;
  for (int y = 0; y < height; ++y) {
    // Rows are found by the rowstride, not by width times channels, since gdk-pixbuf pads rows to
    // a multiple of four bytes: seven RGB pixels take 21 bytes, but the next row starts at 24.
    std::uint8_t* row = gdk_pixbuf_get_pixels(p.get()) + y * gdk_pixbuf_get_rowstride(p.get());
    for (int x = 0; x < width; ++x) {
      std::uint8_t px[4] = {0, 0, 0, 255};
      paint(x, y, px);
      // Copying just `channels` bytes drops the alpha for RGB. A fixed four would spill into the
      // next pixel and, on the last one of the picture, could run past the buffer.
      std::memcpy(row + x * channels, px, channels);
    }
  }
  return p;
}

// Noise from a fixed seed: it barely compresses.
Paint noise(std::uint32_t seed = 1) {
  // The lambda is mutable because it advances its own copy of the seed, so a pixel's bytes depend
  // on how many calls came before. The same picture comes out again only with a fresh painter and
  // the same order of visits, which painted() gives row by row.
  return [seed](int x, int y, std::uint8_t* px) mutable {
    for (int i = 0; i < 4; ++i) {
      seed = seed * 1103515245u + 12345u + static_cast<std::uint32_t>(x ^ y);
      // The top byte is taken because the low bits of such a generator, working modulo a power of
      // two, repeat after short cycles and would compress.
      px[i] = static_cast<std::uint8_t>(seed >> 24);
    }
  };
}

// Soft gradients with a little grain, as a photograph.
void gradient(int x, int y, std::uint8_t* px) {
  // The grain runs from -4 to 4. At (1, 1) it is 20 % 9 - 4 = -2, so red would be -1 there and the
  // clamp makes it 0. Without the clamp the cast would wrap to 255, and columns past 255 would
  // start over from dark instead of staying bright.
  const int grain = ((x * 7 + y * 13) % 9) - 4;
  px[0] = static_cast<std::uint8_t>(std::clamp(x + grain, 0, 255));
  px[1] = static_cast<std::uint8_t>(std::clamp(y + grain, 0, 255));
  px[2] = static_cast<std::uint8_t>(std::clamp((x + y) / 2 + grain, 0, 255));
  px[3] = 255;
}

Bytes saved(GdkPixbuf* p, const char* type) {
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  // The last nullptr ends the variable list of option names and values; with none given the saver
  // uses its default settings.
  const bool ok = gdk_pixbuf_save_to_buffer(p, &buffer, &size, type, &error, nullptr) != FALSE;
  EXPECT_TRUE(ok) << (error ? error->message : "");
  if (error) g_error_free(error);
  // The bytes are copied because the buffer belongs to GLib and has to go back through g_free. If
  // the save failed, the expectation above has recorded it and the result is empty.
  Bytes out(buffer, buffer + size);
  g_free(buffer);
  return out;
}

// Decoded by gdk-pixbuf's own loader, the second implementation the host's PNG code is checked
// against.
Pixbuf loaded(const Bytes& bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* error = nullptr;
  // Closing tells the loader that no more data comes, so some errors, such as a file cut short,
  // may show up only there. When the write fails, && skips the close and the branch below makes up
  // for it.
  const bool ok = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) &&
                  gdk_pixbuf_loader_close(loader, &error);
  if (!ok) {
    ADD_FAILURE() << (error ? error->message : "no pixbuf");
    g_clear_error(&error);
    // A loader must be closed before its last reference goes, even after a failed write. If it was
    // the close that failed, this second call does nothing.
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  GdkPixbuf* p = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  // The loader owns the pixbuf it returns, so a reference of our own is taken before the loader is
  // released; otherwise the picture would go with it.
  Pixbuf out(p ? static_cast<GdkPixbuf*>(g_object_ref(p)) : nullptr);
  g_object_unref(loader);
  return out;
}

Pixbuf decoded(const Bytes& bytes) {
  auto result = decode_image(bytes);
  if (auto* error = std::get_if<std::string>(&result)) ADD_FAILURE() << *error;
  // On failure the test is marked failed but goes on, with a null Pixbuf. Callers therefore check
  // the result before they read pixels from it.
  return std::holds_alternative<Pixbuf>(result) ? std::move(std::get<Pixbuf>(result)) : nullptr;
}

// The shape is compared first, channels included, so an RGB picture does not equal an RGBA one
// even if it looks the same. Rows are then compared over width times channels bytes, which leaves
// out the padding that painted() does not set.
bool same_pixels(GdkPixbuf* a, GdkPixbuf* b) {
  const Pixels pa = pixels_of(a), pb = pixels_of(b);
  if (pa.width != pb.width || pa.height != pb.height || pa.channels != pb.channels) return false;
  for (int y = 0; y < pa.height; ++y) {
    if (std::memcmp(pa.row(y), pb.row(y), static_cast<std::size_t>(pa.width) * pa.channels) != 0)
      return false;
  }
  return true;
}

std::uint32_t be32(const std::uint8_t* p) {
  // The first byte is widened to unsigned before its shift: promoted to int, a value of 128 or
  // more would not fit once moved up by 24. The other three fit in an int. The bytes 0, 0, 1, 44
  // give 300.
  return (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

std::vector<std::string> png_chunks(const Bytes& png) {
  std::vector<std::string> types;
  // The walk starts after the 8-byte signature and steps over length, type and CRC (12 bytes) plus
  // the data. IHDR holds 13 bytes, so the second chunk is at 8 + 12 + 13 = 33. The condition keeps
  // the length and type inside the buffer; CRCs are not checked here.
  for (std::size_t at = 8; at + 8 <= png.size(); at += 12 + be32(&png[at]))
    types.emplace_back(reinterpret_cast<const char*>(&png[at + 4]), 4);
  return types;
}

TEST(PngEncoder, WritesThePixelsAndOnlyTheCriticalChunks) {
  struct Case {
    const char* name;
    int width, height;
    bool alpha;
    Paint paint;
  };
  // In the narrow case a row is 7 * 4 bytes and a filter byte, 29 in all, so deflate's 32 KiB
  // window covers more than 1100 rows. A strip compressed with a wrong dictionary would decode to
  // other pixels.
  const Case cases[] = {
      {"one pixel", 1, 1, true, noise()},
      // Narrow rows: a strip's dictionary reaches back over many rows.
      {"narrow noise over many strips", 7, 20000, true, noise(3)},
      {"wide RGB over many strips", 1500, 400, false, noise(5)},
      {"a gradient, every filter in play", 640, 480, true, gradient},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pixbuf source = painted(c.width, c.height, c.alpha, c.paint);
    // The limit of 1 GiB is far above these pictures, so the encoder has no cause to answer
    // TooLarge and the test is about content alone.
    auto encoded = encode_png(pixels_of(source.get()), std::size_t{1} << 30);
    ASSERT_TRUE(std::holds_alternative<Bytes>(encoded));
    const Bytes& png = std::get<Bytes>(encoded);
    Pixbuf back = loaded(png);
    ASSERT_TRUE(back);
    EXPECT_TRUE(same_pixels(source.get(), back.get()));
    auto chunks = png_chunks(png);
    EXPECT_EQ(chunks.front(), "IHDR");
    EXPECT_EQ(chunks.back(), "IEND");
    for (std::size_t i = 1; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i], "IDAT");
  }
}

// The PNG with `chunk` (its CRC made good, or not) after the header.
Bytes with_chunk(const Bytes& png, const char* type, Bytes data, bool good_crc = true) {
  Bytes chunk;
  // The length field counts the data alone, not the type or the CRC. It and the CRC are written
  // most significant byte first.
  for (int s = 24; s >= 0; s -= 8) chunk.push_back(static_cast<std::uint8_t>(data.size() >> s));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  // A PNG chunk's CRC covers type and data but not the length, hence the skip of four bytes. The
  // XOR with 1 flips one bit, which is enough to make it wrong.
  const auto crc = static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, chunk.size() - 4)) ^
                   (good_crc ? 0u : 1u);
  for (int s = 24; s >= 0; s -= 8) chunk.push_back(static_cast<std::uint8_t>(crc >> s));
  // The header ends at byte 33: 8 of signature, then 4 + 4 + 13 + 4 for IHDR. Putting the new
  // chunk there keeps it ahead of the image data, where tRNS has to be.
  Bytes out(png.begin(), png.begin() + 33);
  out.insert(out.end(), chunk.begin(), chunk.end());
  out.insert(out.end(), png.begin() + 33, png.end());
  return out;
}

TEST(PlainPngDecoder, ReadsWhatLibpngWritesAndLeavesTheRestToGdkPixbuf) {
  // libpng (through gdk-pixbuf's saver) picks every filter type across the rows of noise.
  const Bytes rgb = saved(painted(701, 300, false, noise(6)).get(), "png");
  const Bytes rgba = saved(painted(300, 701, true, noise(4)).get(), "png");
  struct Case {
    const char* name;
    Bytes png;
    bool plain;  // decoded here, else by gdk-pixbuf
  };
  // The tRNS data is three 16-bit samples naming the colour 1, 2, 3, as an RGB file needs. Cutting
  // 100 bytes takes away the whole IEND chunk and the end of what precedes it.
  const Case cases[] = {
      {"RGB", rgb, true},
      {"RGBA", rgba, true},
      {"with a text chunk", with_chunk(rgb, "tEXt", {'a', 0, 'b'}), true},
      {"a transparent colour", with_chunk(rgb, "tRNS", {0, 1, 0, 2, 0, 3}), false},
      {"a broken CRC", with_chunk(rgb, "tEXt", {'a', 0, 'b'}, false), false},
      {"cut short", Bytes(rgb.begin(), rgb.end() - 100), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto plain = decode_plain_png(c.png, kMaxSourcePixels);
    EXPECT_EQ(plain.has_value(), c.plain);
    // Where the plain decoder declines, the expected answer is just an empty optional. The file is
    // not given to loaded() then, because that would record a failure for a PNG that is meant to
    // be broken.
    if (plain) EXPECT_TRUE(same_pixels(plain->get(), loaded(c.png).get()));
  }
  // The second argument counts pixels, not bytes: 701 x 300 is 210300, and a limit one lower must
  // turn the same file away.
  EXPECT_FALSE(decode_plain_png(rgb, 701 * 300 - 1));
}

TEST(Encoders, StopExactlyAtTheLimit) {
  Pixbuf picture = painted(300, 200, false, noise(9));
  // Both encoders are wrapped to take only the limit, so the same checks run on each. The lambdas
  // hold `picture` by reference, which works because it outlives the array.
  const std::pair<const char*, std::function<Encoding(std::size_t)>> encoders[] = {
      {"png", [&](std::size_t max) { return encode_png(pixels_of(picture.get()), max); }},
      {"jpeg", [&](std::size_t max) { return encode_jpeg(picture.get(), 90, max); }},
  };
  for (const auto& [name, encode] : encoders) {
    SCOPED_TRACE(name);
    const auto whole = encode(std::size_t{1} << 30);
    ASSERT_TRUE(std::holds_alternative<Bytes>(whole));
    const std::size_t size = std::get<Bytes>(whole).size();
    // The limit is inclusive, and coming right up to it must not change the output: the file has
    // to match the unlimited one byte for byte. One byte less gives TooLarge, as does a limit
    // passed long before the end.
    const auto at_limit = encode(size);
    ASSERT_TRUE(std::holds_alternative<Bytes>(at_limit));
    EXPECT_EQ(std::get<Bytes>(at_limit), std::get<Bytes>(whole));
    EXPECT_TRUE(std::holds_alternative<TooLarge>(encode(size - 1)));
    EXPECT_TRUE(std::holds_alternative<TooLarge>(encode(size / 3)));
  }
}

// Steps are tried in order, so they run from the best result to the smallest. Half scale appears
// twice, first as PNG and then as JPEG, to give up the format before more pixels. The tests below
// pick steps 0 and 2 by index, so reordering the list changes what they measure.
const std::vector<Step> kPngLadder = {{1, Format::Png},
                                      {0.75, Format::Png},
                                      {0.5, Format::Png},
                                      {0.5, Format::Jpeg},
                                      {0.35, Format::Jpeg}};
const std::vector<Step> kJpegLadder = {
    {1, Format::Jpeg}, {0.75, Format::Jpeg}, {0.5, Format::Jpeg}, {0.35, Format::Jpeg}};

Shrunk shrunk(const Bytes& source, const std::vector<Step>& steps, std::size_t max_bytes) {
  // A decoding error is recorded as a test failure, but NothingFits is not: it just yields an
  // empty Shrunk. Callers notice that from the size or the bytes.
  auto result = shrink_image(source, {steps, 90, max_bytes});
  if (auto* error = std::get_if<std::string>(&result)) ADD_FAILURE() << *error;
  if (!std::holds_alternative<Shrunk>(result)) return {};
  return std::move(std::get<Shrunk>(result));
}

bool is_png(const Bytes& b) {
  return b.size() > 8 && b[0] == 137 && b[1] == 'P';
}
bool is_jpeg(const Bytes& b) {
  // A JPEG opens with the marker ff d8, and the third byte is the ff that starts the next marker.
  return b.size() > 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff;
}

TEST(Shrink, TakesTheFirstStepThatFits) {
  Pixbuf noisy = painted(400, 300, true, noise(11));
  const Bytes png = saved(noisy.get(), "png");
  const Bytes jpeg = saved(noisy.get(), "jpeg");
  // What the first steps come to, to set the limit at and just under them.
  const auto size_at = [](const Bytes& source, Step step) {
    // A ladder of one step reports that step's exact size. The step has to fit under
    // kScreenshotMaxBytes, or the size would be 0 and the `- 1` in the cases below would wrap to a
    // huge limit.
    return shrunk(source, {step}, kScreenshotMaxBytes).bytes.size();
  };
  const std::size_t png_full = size_at(png, kPngLadder[0]);
  const std::size_t png_half = size_at(png, kPngLadder[2]);
  const std::size_t jpeg_full = size_at(jpeg, kJpegLadder[0]);
  struct Case {
    const char* name;
    // The cases refer to the files and ladders rather than copying them, so those must stay alive
    // for the whole test.
    const Bytes& source;
    const std::vector<Step>& steps;
    std::size_t max_bytes;
    int width, height;
    bool png;
  };
  // With the limit at png_half - 1, the full and three-quarter PNGs are too large as well, since
  // noise shrinks with its pixel count. The half-size PNG then misses by one byte, and the next
  // step keeps 200 x 150 but writes a JPEG.
  const Case cases[] = {
      {"a PNG that fits as it is stays a PNG at full size", png, kPngLadder, png_full, 400, 300,
       true},
      {"one byte less and it goes on to three quarters", png, kPngLadder, png_full - 1, 300, 225,
       true},
      {"a PNG a byte too large at half size goes on as a JPEG at half size", png, kPngLadder,
       png_half - 1, 200, 150, false},
      {"a JPEG that fits stays a JPEG at full size", jpeg, kJpegLadder, jpeg_full, 400, 300, false},
      {"one byte less and it goes on to three quarters", jpeg, kJpegLadder, jpeg_full - 1, 300, 225,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Shrunk out = shrunk(c.source, c.steps, c.max_bytes);
    EXPECT_EQ(out.width, c.width);
    EXPECT_EQ(out.height, c.height);
    EXPECT_LE(out.bytes.size(), c.max_bytes);
    EXPECT_TRUE(c.png ? is_png(out.bytes) : is_jpeg(out.bytes));
    Pixbuf back = decoded(out.bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(gdk_pixbuf_get_width(back.get()), c.width);
  }
  // No step gets this noise under 1000 bytes. Running out of steps is an answer of its own,
  // NothingFits, apart from the string used for errors.
  EXPECT_TRUE(std::holds_alternative<NothingFits>(shrink_image(png, {kPngLadder, 90, 1000})));
}

TEST(Shrink, DrawsTransparencyOverWhiteForJpegAndKeepsTheSmallestSideAtOnePixel) {
  // The left half opaque red, the right half clear.
  Pixbuf half_clear = painted(16, 16, true, [](int x, int, std::uint8_t* px) {
    // The clear half keeps red in its colour bytes. If the alpha were merely dropped it would come
    // out red, and the check for near white at column 13 would fail.
    px[0] = 255;
    px[1] = px[2] = 0;
    px[3] = x < 8 ? 255 : 0;
  });
  const Shrunk jpeg = shrunk(saved(half_clear.get(), "png"), kJpegLadder, kScreenshotMaxBytes);
  Pixbuf back = decoded(jpeg.bytes);
  ASSERT_TRUE(is_jpeg(jpeg.bytes) && back);
  const Pixels px = pixels_of(back.get());
  // Columns 2 and 13 lie well away from the edge at column 8, where JPEG smears colours. The
  // bounds are loose because the format does not keep exact values.
  EXPECT_GT(px.row(8)[2 * px.channels], 200);
  EXPECT_LT(px.row(8)[2 * px.channels + 1], 60);
  for (int i = 0; i < 3; ++i) EXPECT_GT(px.row(8)[13 * px.channels + i], 240);

  Pixbuf dot = painted(1, 1, true, noise());
  // 0.35 of one pixel would come to zero, and an image needs at least one pixel each way.
  const Shrunk small = shrunk(saved(dot.get(), "png"), {{0.35, Format::Jpeg}}, kScreenshotMaxBytes);
  EXPECT_EQ(std::make_pair(small.width, small.height), std::make_pair(1, 1));
}

// A JPEG with an EXIF segment whose orientation says the camera was turned a quarter clockwise.
Bytes with_orientation(const Bytes& jpeg, std::uint8_t orientation) {
  // The segment length of 34 counts itself but not the marker: 2 + 6 for the name + 8 for the TIFF
  // header + 2 for the entry count + 12 for the entry + 4 for the next offset. Adding an entry
  // means changing it too.
  const std::uint8_t exif[] = {
      0xff, 0xe1, 0, 34, 'E', 'x', 'i', 'f', 0, 0,  // APP1, its length, the EXIF name
      'M',  'M',  0, 42, 0,   0,   0,   8,          // big-endian TIFF header, IFD at 8
      0,    1,                                      // one entry:
      0x01, 0x12, 0, 3,  0,   0,   0,   1,   0, orientation, 0, 0,  // Orientation, SHORT, 1 value
      0,    0,    0, 0};                                            // no next IFD
  // The segment goes right after the two-byte start marker, which must stay first; the rest of the
  // file follows unchanged.
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), std::begin(exif), std::end(exif));
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

TEST(Shrink, DecodesWebPAndTurnsACameraPictureUpright) {
  Pixbuf picture = painted(120, 80, false, gradient);
  const Shrunk webp = shrunk(saved(picture.get(), "webp"), kJpegLadder, kScreenshotMaxBytes);
  EXPECT_EQ(std::make_pair(webp.width, webp.height), std::make_pair(120, 80));
  const Shrunk turned =
      shrunk(with_orientation(saved(picture.get(), "jpeg"), 6), kJpegLadder, kScreenshotMaxBytes);
  // Orientation 6 calls for a quarter turn, so the sides swap from 120 x 80 to 80 x 120. A decoder
  // that ignored the tag would leave them as they were.
  EXPECT_EQ(std::make_pair(turned.width, turned.height), std::make_pair(80, 120));
}

// A PNG whose header claims `width` x `height` and whose data is a few bytes of nothing.
Bytes png_claiming(std::uint32_t width, std::uint32_t height) {
  Bytes png = {137, 80, 78, 71, 13, 10, 26, 10};
  const auto chunk = [&png](const char* type, Bytes data) {
    const auto length = static_cast<std::uint32_t>(data.size());
    for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<std::uint8_t>(length >> s));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    // The CRCs are correct, so a refusal of this file cannot be put down to a damaged header.
    const auto crc = static_cast<std::uint32_t>(crc32(0, body.data(), body.size()));
    for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<std::uint8_t>(crc >> s));
  };
  Bytes header;
  for (std::uint32_t v : {width, height})
    for (int s = 24; s >= 0; s -= 8) header.push_back(static_cast<std::uint8_t>(v >> s));
  // After the two sizes come 8 bits per sample and colour type 6, which is RGBA, then the default
  // compression and filter methods and no interlacing.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  chunk("IHDR", header);
  chunk("IDAT", {0x78, 0x9c, 0x63, 0, 0});
  chunk("IEND", {});
  return png;
}

TEST(Shrink, RefusesWhatDoesNotDecodeAndTooManyPixels) {
  const auto failure = [](const Bytes& source) {
    auto result = shrink_image(source, {kPngLadder, 90, kScreenshotMaxBytes});
    // Any result other than an error gives an empty string, which then fails the comparison with
    // the expected message.
    return std::holds_alternative<std::string>(result) ? std::get<std::string>(result) : "";
  };
  EXPECT_EQ(failure({}), "The image could not be decoded: no bytes");
  // rfind with position 0 tests for a prefix. The rest of the message comes from the decoder and
  // is left open.
  EXPECT_EQ(failure({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'})
                .rfind("The image could not be decoded: ", 0),
            0u);
  // 40 GB of pixels, were they taken: refused from the header alone.
  EXPECT_EQ(failure(png_claiming(100000, 100000)),
            "The image is too large to shrink: 100000 x 100000 pixels, at most 134217728");

  // The limit itself is allowed.
  const Bytes small = saved(painted(20, 10, false, gradient).get(), "png");
  // 20 x 10 is 200 pixels, so 200 passes and 199 is the first limit that refuses.
  EXPECT_TRUE(std::holds_alternative<Pixbuf>(decode_image(small, 200)));
  EXPECT_EQ(std::get<std::string>(decode_image(small, 199)),
            "The image is too large to shrink: 20 x 10 pixels, at most 199");
}

}  // namespace
}  // namespace pemra::image

namespace pemra {
namespace {

// The options travel as JSON text in a header while the body carries the image file. The parsing
// tests leave the body empty.
Invoke shrink_call(std::string options, Bytes body = {}) {
  Invoke inv;
  inv.cmd = "plugin:image|shrink";
  inv.headers["options"] = std::move(options);
  inv.body = std::move(body);
  return inv;
}

TEST(ImageShrinkCommand, ReadsItsOptions) {
  // This is a fragment without its outer braces, so that each case can add its own keys and close
  // the object.
  const std::string ladder =
      R"("steps":[{"scale":1,"format":"png"},{"scale":0.35,"format":"jpeg"}])";
  struct Case {
    std::string options;
    const char* error;  // nullptr: accepted
  };
  const Case cases[] = {
      {"{" + ladder + R"(,"quality":0.9})", nullptr},
      {"{" + ladder + R"(,"quality":0.9,"maxBytes":100})", nullptr},
      {"[]", "invalid header options: expected a JSON object"},
      {R"({"steps":[],"quality":0.9})",
       "invalid header options: steps must be a list of 1 to 16 steps"},
      {R"({"steps":[{"scale":0,"format":"png"}],"quality":0.9})",
       "invalid header options: a step's scale must be over 0 and at most 1"},
      {R"({"steps":[{"scale":1.5,"format":"png"}],"quality":0.9})",
       "invalid header options: a step's scale must be over 0 and at most 1"},
      {R"({"steps":[{"scale":1,"format":"gif"}],"quality":0.9})",
       "invalid header options: a step's format must be \"png\" or \"jpeg\""},
      {"{" + ladder + R"(,"quality":1.1})",
       "invalid header options: quality must be a number from 0 to 1"},
      {"{" + ladder + R"(,"quality":0.9,"maxBytes":0})",
       "invalid header options: maxBytes must be a whole number over 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    image::ShrinkRequest request;
    const auto error = parse_shrink_request(shrink_call(c.options), &request);
    // No error is compared as an empty string, so one check serves both the accepted and the
    // refused options.
    EXPECT_EQ(error.value_or(""), c.error ? c.error : "");
  }
  image::ShrinkRequest request;
  // A maxBytes above the cap is not an error; it is lowered to the cap. The quality of 0.9 becomes
  // 90 on the encoder's scale.
  ASSERT_FALSE(parse_shrink_request(
      shrink_call("{" + ladder + R"(,"quality":0.9,"maxBytes":99999999})"), &request));
  EXPECT_EQ(request.max_bytes, image::kScreenshotMaxBytes);  // never above the bug report's limit
  EXPECT_EQ(request.jpeg_quality, 90);
  EXPECT_EQ(request.steps.size(), 2u);
}

TEST(ImageShrinkCommand, AnswersTheSizeThenTheFileOrNull) {
  auto plugin = make_image_plugin();
  image::Pixbuf picture(gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 30, 20));
  gdk_pixbuf_fill(picture.get(), 0x336699ff);
  gchar* buffer = nullptr;
  gsize size = 0;
  ASSERT_TRUE(gdk_pixbuf_save_to_buffer(picture.get(), &buffer, &size, "png", nullptr, nullptr));
  const Bytes png(buffer, buffer + size);
  g_free(buffer);
  // The closing brace is left off so that a call can add maxBytes before it.
  const std::string steps = R"({"steps":[{"scale":0.5,"format":"png"}],"quality":0.9)";

  const Reply fits = plugin->call("shrink", shrink_call(steps + "}", png));
  ASSERT_EQ(fits.kind, Reply::Kind::Bytes) << fits.message;
  // The reply starts with width and height as big-endian 32-bit numbers, here half of 30 x 20, and
  // the file follows at byte 8. 137 is the first byte of a PNG.
  EXPECT_EQ(Bytes(fits.data.begin(), fits.data.begin() + 8), (Bytes{0, 0, 0, 15, 0, 0, 0, 10}));
  EXPECT_EQ(fits.data[8], 137);

  // No PNG fits in 50 bytes: the signature (8), IHDR (25), an empty IDAT (12) and IEND (12)
  // already make 57. The answer is then a JSON null, not an error.
  const Reply none = plugin->call("shrink", shrink_call(steps + R"(,"maxBytes":50})", png));
  EXPECT_EQ(none.kind, Reply::Kind::Json);
  EXPECT_TRUE(none.value.is_null());

  const Reply broken = plugin->call("shrink", shrink_call(steps + "}", {1, 2, 3}));
  EXPECT_EQ(broken.kind, Reply::Kind::Error);
  EXPECT_EQ(broken.message.rfind("The image could not be decoded", 0), 0u);
}

}  // namespace
}  // namespace pemra
