// JPEG encoding through gdk-pixbuf's saver (libjpeg-turbo), which writes the JFIF header and the
// image only: nothing a metadata strip would drop.
#pragma once

#include <cstddef>

#include "image/budget.h"
#include "image/pixbuf.h"

namespace pemra::image {

// `pixbuf` (RGB; an alpha channel is left out) as a JPEG of `quality` (0 to 100) of at most
// `max_bytes`; TooLarge as soon as the encoder's output passes it.
Encoding encode_jpeg(GdkPixbuf* pixbuf, int quality, std::size_t max_bytes);

}  // namespace pemra::image
