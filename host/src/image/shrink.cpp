/*
 * Decodes the source once, then tries the requested steps in order: each is drawn, encoded under
 * the byte limit and returned if it fits. TooLarge moves on to the next step, while an encoder's
 * error message ends the whole attempt.
 */
#include "image/shrink.h"

#include <utility>

#include "image/decode.h"
#include "image/jpeg_encode.h"
#include "image/png_encode.h"
#include "image/surface.h"

namespace pemra::image {

std::variant<Shrunk, NothingFits, std::string> shrink_image(const Bytes& source,
                                                            const ShrinkRequest& request) {
  auto decoded = decode_image(source);
  if (auto* error = std::get_if<std::string>(&decoded)) return std::move(*error);
  Pixbuf picture = std::move(std::get<Pixbuf>(decoded));
  const int width = gdk_pixbuf_get_width(picture.get());
  const int height = gdk_pixbuf_get_height(picture.get());
  const bool alpha = gdk_pixbuf_get_has_alpha(picture.get()) != FALSE;
  // Outlives the loop, so that later draws can reuse its buffer.
  Surface surface;
  for (const Step& step : request.steps) {
    // Taken from the original size, so rounding does not add up over the steps: 1001 at 0.5 gives
    // 501.
    const int w = scaled_size(width, step.scale);
    const int h = scaled_size(height, step.scale);
    const bool jpeg = step.format == Format::Jpeg;
    // The picture itself where the step would draw it unchanged.
    const bool as_is = w == width && h == height && !(jpeg && alpha);
    GdkPixbuf* drawn = as_is ? picture.get() : surface.draw(picture.get(), w, h, jpeg);
    Encoding encoding = jpeg ? encode_jpeg(drawn, request.jpeg_quality, request.max_bytes)
                             : encode_png(pixels_of(drawn), request.max_bytes);
    if (auto* error = std::get_if<std::string>(&encoding)) return std::move(*error);
    if (auto* bytes = std::get_if<Bytes>(&encoding)) return Shrunk{std::move(*bytes), w, h};
  }
  // Also the answer to an empty list of steps.
  return NothingFits{};
}

}  // namespace pemra::image
