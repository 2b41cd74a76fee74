// PNGs as screenshots are written (8 bits a channel, RGB or RGBA, not interlaced, no transparent
// colour) decoded here rather than by gdk-pixbuf's loader, in 0.4 to 0.6 of its time on 24
// megapixels: the whole zlib stream is inflated at once by libdeflate (two to ten times zlib's
// speed), and the rows are unfiltered in place, in the same buffer.
#pragma once

#include <cstdint>
#include <optional>

#include "image/pixbuf.h"
#include "main/command.h"

namespace pemra::image {

// The picture, or nothing for any other PNG, one of more than `max_pixels`, and one whose chunks
// or stream are broken: gdk-pixbuf's loader decodes those or says what is wrong with them.
std::optional<Pixbuf> decode_plain_png(const Bytes& bytes, std::uint64_t max_pixels);

}  // namespace pemra::image
