// gdk-pixbuf's images held the C++ way, and the plain view of their pixels the encoders read.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace pemra::image {

struct PixbufUnref {
  void operator()(GdkPixbuf* p) const { g_object_unref(p); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, PixbufUnref>;

// 8-bit RGB or RGBA rows, not premultiplied, as gdk-pixbuf keeps them.
struct Pixels {
  const std::uint8_t* data = nullptr;
  int width = 0;
  int height = 0;
  std::size_t rowstride = 0;
  int channels = 3;  // 3 (RGB) or 4 (RGBA)

  const std::uint8_t* row(int y) const { return data + static_cast<std::size_t>(y) * rowstride; }
};

inline Pixels pixels_of(GdkPixbuf* p) {
  return {gdk_pixbuf_read_pixels(p), gdk_pixbuf_get_width(p), gdk_pixbuf_get_height(p),
          static_cast<std::size_t>(gdk_pixbuf_get_rowstride(p)), gdk_pixbuf_get_n_channels(p)};
}

}  // namespace pemra::image
