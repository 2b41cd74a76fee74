#include "image/decode.h"

#include <utility>

#include "image/png_decode.h"

namespace pemra::image {
namespace {

struct SizeCheck {
  std::uint64_t max_pixels = 0;
  int width = 0;
  int height = 0;
  bool refused = false;
};

// The loader reports the size from the header before it takes the pixels' memory; a size of 0 x 0
// makes every loader stop there with an error.
void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* check = static_cast<SizeCheck*>(data);
  check->width = width;
  check->height = height;
  if (width <= 0 || height <= 0 ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > check->max_pixels) {
    check->refused = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);
  }
}

std::string undecodable(const GError* error) {
  std::string text = "The image could not be decoded";
  if (error != nullptr && error->message != nullptr) text += std::string(": ") + error->message;
  return text;
}

}  // namespace

std::variant<Pixbuf, std::string> decode_image(const Bytes& bytes, std::uint64_t max_pixels) {
  if (bytes.empty()) return std::string("The image could not be decoded: no bytes");
  if (auto png = decode_plain_png(bytes, max_pixels)) return std::move(*png);
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  SizeCheck check{max_pixels};
  g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &check);
  GError* error = nullptr;
  bool ok = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) != FALSE;
  // A loader must be closed even after a failed write; the first error is the one to tell.
  GError* close_error = nullptr;
  ok = gdk_pixbuf_loader_close(loader, ok ? &error : &close_error) != FALSE && ok;
  if (close_error != nullptr) g_error_free(close_error);
  GdkPixbuf* loaded = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  Pixbuf pixbuf(loaded != nullptr ? static_cast<GdkPixbuf*>(g_object_ref(loaded)) : nullptr);
  g_object_unref(loader);

  std::variant<Pixbuf, std::string> out;
  if (check.refused) {
    out = "The image is too large to shrink: " + std::to_string(check.width) + " x " +
          std::to_string(check.height) + " pixels, at most " + std::to_string(max_pixels);
  } else if (!pixbuf) {
    out = undecodable(error);
  } else {
    // A camera's orientation tag turns the picture the way the web view shows it. The loader's
    // pixels go as soon as the turned copy is there.
    Pixbuf upright(gdk_pixbuf_apply_embedded_orientation(pixbuf.get()));
    pixbuf.reset();
    if (upright)
      out = std::move(upright);
    else
      out = std::string("The image could not be decoded: no memory to turn it upright");
  }
  if (error != nullptr) g_error_free(error);
  return out;
}

}  // namespace pemra::image
