// The source of a screenshot decoded into pixels: any format gdk-pixbuf reads here (PNG, JPEG,
// GIF, WebP with its loader), upright as the web view shows it; the PNGs screenshots are written as
// by a faster way of our own (png_decode.h).
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "image/pixbuf.h"
#include "main/command.h"

namespace pemra::image {

// The most pixels a source may have: a little over a hundred megapixels (the largest camera
// pictures) decode to at most 512 MiB. A larger one is refused from its header, before any pixel
// memory is taken.
inline constexpr std::uint64_t kMaxSourcePixels = std::uint64_t{1} << 27;

// The image's pixels (the first frame of an animation) with its embedded orientation applied; or
// why there are none.
std::variant<Pixbuf, std::string> decode_image(const Bytes& bytes,
                                               std::uint64_t max_pixels = kMaxSourcePixels);

}  // namespace pemra::image
