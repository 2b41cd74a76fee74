#include "main/clipboard_gtk.h"

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <utility>

#include "main/plugin_base.h"
#include "main/plugins/clipboard.h"

namespace pemra {
namespace {

// One read_image call, from the worker that took it to the GTK callback that ends it.
struct ImageRead {
  std::uint32_t max_bytes = 0;
  std::function<void(Reply)> done;
  Executor post;
};

void finish(ImageRead* read, Reply reply) {
  read->done(std::move(reply));
  delete read;
}

GdkAtom png_atom() {
  return gdk_atom_intern_static_string("image/png");
}

// Runs on a worker: the encoding of a large picture would stall the window's drawing.
Reply encode_png(GdkPixbuf* pixbuf, std::uint32_t max_bytes) {
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  const gboolean saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    std::string why = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return Reply::error("the clipboard's image could not be encoded as PNG: " + why);
  }
  Reply reply = size > max_bytes
                    ? Reply::error(clipboard_image_too_large(size, max_bytes))
                    : Reply::bytes(Bytes(reinterpret_cast<std::uint8_t*>(buffer),
                                         reinterpret_cast<std::uint8_t*>(buffer) + size));
  g_free(buffer);
  return reply;
}

// An image in any form GTK decodes (BMP, JPEG, GIF and the rest), or none.
void on_image(GtkClipboard*, GdkPixbuf* pixbuf, gpointer data) {
  auto* read = static_cast<ImageRead*>(data);
  if (pixbuf == nullptr) return finish(read, Reply::json(nullptr));
  g_object_ref(pixbuf);  // GTK drops its own reference when this returns
  const Executor post = read->post;
  post([read, pixbuf] { finish(read, encode_png(pixbuf, read->max_bytes)); });
}

void on_png(GtkClipboard* clipboard, GtkSelectionData* selection, gpointer data) {
  auto* read = static_cast<ImageRead*>(data);
  const gint length = selection != nullptr ? gtk_selection_data_get_length(selection) : -1;
  const guchar* bytes = selection != nullptr ? gtk_selection_data_get_data(selection) : nullptr;
  const auto size = static_cast<std::size_t>(length > 0 ? length : 0);
  if (has_png_signature(bytes, size)) {
    if (size > read->max_bytes)
      return finish(read, Reply::error(clipboard_image_too_large(size, read->max_bytes)));
    return finish(read, Reply::bytes(Bytes(bytes, bytes + size)));
  }
  // Not a PNG after all (a simple owner answers every target with the same bytes): GTK tries the
  // image types it can decode, and answers none when nothing decodes.
  gtk_clipboard_request_image(clipboard, on_image, read);
}

void on_targets(GtkClipboard* clipboard, GdkAtom* targets, gint count, gpointer data) {
  auto* read = static_cast<ImageRead*>(data);
  if (targets == nullptr || count <= 0) return finish(read, Reply::json(nullptr));  // no owner
  for (gint i = 0; i < count; ++i) {
    // A PNG is taken as it is, byte for byte.
    if (targets[i] == png_atom()) {
      gtk_clipboard_request_contents(clipboard, png_atom(), on_png, read);
      return;
    }
  }
  if (gtk_targets_include_image(targets, count, FALSE)) {
    gtk_clipboard_request_image(clipboard, on_image, read);
    return;
  }
  finish(read, Reply::json(nullptr));  // text, files or anything else that is no image
}

gboolean start_read(gpointer data) {
  GtkClipboard* clipboard =
      gtk_clipboard_get_for_display(gdk_display_get_default(), GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_request_targets(clipboard, on_targets, data);
  return G_SOURCE_REMOVE;
}

class ClipboardPlugin final : public Plugin {
 public:
  explicit ClipboardPlugin(Executor post) : post_(std::move(post)) {}

  std::string_view name() const override { return "clipboard"; }
  bool has_command(std::string_view command) const override { return command == "read_image"; }

  Reply call(std::string_view command, const Invoke& inv) override {
    return wait_for_answer(*this, command, inv);
  }

  // The worker only hands the read to the main loop; the owner's answer arrives there.
  void call_async(std::string_view command, const Invoke& inv,
                  std::function<void(Reply)> done) override {
    if (command != "read_image")
      return done(Reply::error("unknown command: plugin:clipboard|" + std::string(command)));
    std::uint32_t max_bytes = 0;
    if (auto err = parse_clipboard_limit(inv.args, &max_bytes)) return done(Reply::error(*err));
    auto* read = new ImageRead{max_bytes, std::move(done), post_};
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, start_read, read, nullptr);
  }

 private:
  Executor post_;
};

}  // namespace

std::unique_ptr<Plugin> make_clipboard_plugin(Executor post) {
  return std::make_unique<ClipboardPlugin>(std::move(post));
}

}  // namespace pemra
