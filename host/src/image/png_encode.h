// PNG encoding on every core: the rows are cut into strips, each filtered and deflated on its own
// with the 32 KiB before it as its dictionary, and the strips joined into one zlib stream (the way
// a parallel gzip does it), so the file is the size a single stream would give, give or take a
// few bytes a strip. It writes the header, IDAT and IEND chunks only: nothing a metadata strip
// would drop.
#pragma once

#include <cstddef>

#include "image/budget.h"
#include "image/pixbuf.h"

namespace pemra::image {

// `pixels` as an 8-bit RGB or RGBA PNG of at most `max_bytes`; TooLarge as soon as the strips'
// output so far proves the file would be larger.
Encoding encode_png(const Pixels& pixels, std::size_t max_bytes);

}  // namespace pemra::image
