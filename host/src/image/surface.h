// The drawing surface of a shrink: the source drawn at one step's size, with box weights on
// reduction, over white where the step's format has no transparency. One buffer serves every step
// of a shrink, since each is smaller than the one before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "image/pixbuf.h"

namespace pemra::image {

class Surface {
 public:
  // `source` drawn whole onto the whole surface at width x height. With `over_white` the surface
  // has no alpha channel and transparent parts come out white; else it keeps the source's alpha.
  // The pixbuf is a view of this surface's buffer: valid until the next draw or release.
  GdkPixbuf* draw(GdkPixbuf* source, int width, int height, bool over_white);
  // Gives the buffer back.
  void release();

 private:
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t capacity_ = 0;
  Pixbuf view_;
};

// The side of a step: `size` x `scale` rounded to the nearest pixel, halves upwards, never below 1.
int scaled_size(int size, double scale);

}  // namespace pemra::image
