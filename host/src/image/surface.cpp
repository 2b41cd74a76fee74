#include "image/surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/parallel.h"

namespace pemra::image {
namespace {

// Rows drawn per band, so that the cores share a draw.
constexpr int kBandRows = 64;

}  // namespace

int scaled_size(int size, double scale) {
  return std::max(1, static_cast<int>(std::floor(size * scale + 0.5)));
}

GdkPixbuf* Surface::draw(GdkPixbuf* source, int width, int height, bool over_white) {
  const bool alpha = !over_white && gdk_pixbuf_get_has_alpha(source) != FALSE;
  const int channels = alpha ? 4 : 3;
  // Rows start on four-byte boundaries, as gdk-pixbuf's own do.
  const std::size_t rowstride = (static_cast<std::size_t>(width) * channels + 3) & ~std::size_t{3};
  const std::size_t size = rowstride * static_cast<std::size_t>(height);
  view_.reset();
  if (size > capacity_) {
    buffer_.reset();
    buffer_.reset(new std::uint8_t[size]);  // not cleared: every byte is drawn
    capacity_ = size;
  }
  view_.reset(gdk_pixbuf_new_from_data(buffer_.get(), GDK_COLORSPACE_RGB, alpha ? TRUE : FALSE, 8,
                                       width, height, static_cast<int>(rowstride), nullptr,
                                       nullptr));
  GdkPixbuf* target = view_.get();
  const int source_width = gdk_pixbuf_get_width(source);
  const int source_height = gdk_pixbuf_get_height(source);
  const double sx = static_cast<double>(width) / source_width;
  const double sy = static_cast<double>(height) / source_height;
  // The source at its own size is copied as it is; a reduction averages what each pixel covers.
  const GdkInterpType filter =
      (width == source_width && height == source_height) ? GDK_INTERP_NEAREST : GDK_INTERP_BILINEAR;
  const bool composite = over_white && gdk_pixbuf_get_has_alpha(source) != FALSE;
  const int bands = (height + kBandRows - 1) / kBandRows;
  parallel_for(static_cast<std::size_t>(bands), [&](std::size_t band) {
    const int y = static_cast<int>(band) * kBandRows;
    const int rows = std::min(kBandRows, height - y);
    if (composite) {
      std::memset(buffer_.get() + static_cast<std::size_t>(y) * rowstride, 0xff,
                  static_cast<std::size_t>(rows) * rowstride);
      gdk_pixbuf_composite(source, target, 0, y, width, rows, 0, 0, sx, sy, filter, 255);
    } else {
      gdk_pixbuf_scale(source, target, 0, y, width, rows, 0, 0, sx, sy, filter);
    }
  });
  return target;
}

void Surface::release() {
  view_.reset();
  buffer_.reset();
  capacity_ = 0;
}

}  // namespace pemra::image
