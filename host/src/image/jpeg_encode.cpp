/*
 * Lets gdk-pixbuf's JPEG saver hand its output piece by piece to take, which gathers it in a Sink
 * and aborts the save at the first piece that would pass the limit.
 */
#include "image/jpeg_encode.h"

#include <string>

namespace pemra::image {
namespace {

struct Sink {
  Bytes bytes;
  std::size_t max_bytes = 0;
  bool over = false;
};

gboolean take(const gchar* data, gsize count, GError** error, gpointer user) {
  auto* sink = static_cast<Sink*>(user);
  // Checked before the piece is added: output of exactly max_bytes still fits.
  if (sink->bytes.size() + count > sink->max_bytes) {
    sink->over = true;
    g_set_error_literal(error, G_FILE_ERROR, G_FILE_ERROR_NOSPC, "over the size limit");
    return FALSE;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  sink->bytes.insert(sink->bytes.end(), bytes, bytes + count);
  return TRUE;
}

}  // namespace

Encoding encode_jpeg(GdkPixbuf* pixbuf, int quality, std::size_t max_bytes) {
  Sink sink{{}, max_bytes};
  const std::string q = std::to_string(quality);
  GError* error = nullptr;
  const bool ok = gdk_pixbuf_save_to_callback(pixbuf, take, &sink, "jpeg", &error, "quality",
                                              q.c_str(), nullptr) != FALSE;
  std::string failure;
  // Refusing a piece makes the save fail as well, so over tells a full sink from a real encoder
  // error.
  if (!ok && !sink.over)
    failure = std::string("JPEG encoding failed: ") + (error != nullptr ? error->message : "");
  if (error != nullptr) g_error_free(error);
  if (sink.over) return TooLarge{};
  if (!ok) return failure;
  return std::move(sink.bytes);
}

}  // namespace pemra::image
