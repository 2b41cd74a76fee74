/*
 * Serves one in-memory reply as a GIO input stream, with the GObject type registered by hand.
 * Reads and skips advance one position through the held bytes, and the asynchronous read completes
 * a task with the result of the same synchronous copy. The bytes move in when the stream is
 * created and go to the kept buffers when its last reference is dropped.
 */
#include "main/reply_stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "main/kept_buffers.h"

namespace pemra {
namespace {

struct ReplyStream {
  // Must stay first: the casts between GInputStream and ReplyStream rely on both starting at the
  // same address.
  GInputStream parent;
  // A raw pointer because GObject allocates instances itself and runs no C++ constructors or
  // destructors.
  Bytes* data;
  // Never passes the size of data, so subtracting it to find what is left cannot wrap.
  std::size_t at;
};

struct ReplyStreamClass {
  GInputStreamClass parent_class;
};

GType reply_stream_get_type();

// The G_DEFINE_TYPE expansion, spelt out: its macros cast in ways C++ warns about.
gpointer reply_stream_parent_class = nullptr;

ReplyStream* as_reply(GInputStream* stream) {
  return reinterpret_cast<ReplyStream*>(stream);
}

gssize read_piece(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError**) {
  ReplyStream* self = as_reply(stream);
  const std::size_t left = self->data->size() - self->at;
  // With an 8192-byte buffer, a 10000-byte reply is read as 4000, 4000, 2000 and then 0, which GIO
  // takes as the end.
  const std::size_t n = std::min({static_cast<std::size_t>(count), left, kReplyPieceBytes});
  if (n > 0) std::memcpy(buffer, self->data->data() + self->at, n);
  self->at += n;
  return static_cast<gssize>(n);
}

void read_piece_async(GInputStream* stream, void* buffer, gsize count, int,
                      GCancellable* cancellable, GAsyncReadyCallback callback, gpointer user_data) {
  GTask* task = g_task_new(stream, cancellable, callback, user_data);
  g_task_set_source_tag(task, reinterpret_cast<gpointer>(&read_piece_async));
  if (g_task_return_error_if_cancelled(task)) {
    g_object_unref(task);
    return;
  }
  g_task_return_int(task, read_piece(stream, buffer, count, cancellable, nullptr));
  g_object_unref(task);
}

gssize read_piece_finish(GInputStream*, GAsyncResult* result, GError** error) {
  return g_task_propagate_int(G_TASK(result), error);
}

gssize skip_bytes(GInputStream* stream, gsize count, GCancellable*, GError**) {
  ReplyStream* self = as_reply(stream);
  const std::size_t n = std::min(static_cast<std::size_t>(count), self->data->size() - self->at);
  self->at += n;
  return static_cast<gssize>(n);
}

gboolean close_stream(GInputStream*, GCancellable*, GError**) {
  return TRUE;
}

void finalize(GObject* object) {
  ReplyStream* self = reinterpret_cast<ReplyStream*>(object);
  kept_buffers::give(std::move(*self->data));
  delete self->data;
  self->data = nullptr;
  G_OBJECT_CLASS(reply_stream_parent_class)->finalize(object);
}

void class_init(gpointer klass, gpointer) {
  reply_stream_parent_class = g_type_class_peek_parent(klass);
  G_OBJECT_CLASS(klass)->finalize = finalize;
  auto* input = static_cast<GInputStreamClass*>(klass);
  input->read_fn = read_piece;
  input->read_async = read_piece_async;
  input->read_finish = read_piece_finish;
  input->skip = skip_bytes;
  input->close_fn = close_stream;
}

void instance_init(GTypeInstance* instance, gpointer) {
  ReplyStream* self = reinterpret_cast<ReplyStream*>(instance);
  // Stays null until reply_stream_new fills it; reads and finalize dereference it unchecked, so
  // create instances only there.
  self->data = nullptr;
  self->at = 0;
}

GType reply_stream_get_type() {
  // The static initialiser runs once even when first calls race, so the type name is registered a
  // single time.
  static const GType type = [] {
    GTypeInfo info{};
    info.class_size = sizeof(ReplyStreamClass);
    info.class_init = class_init;
    info.instance_size = sizeof(ReplyStream);
    info.instance_init = instance_init;
    return g_type_register_static(G_TYPE_INPUT_STREAM, "PemraReplyStream", &info,
                                  static_cast<GTypeFlags>(0));
  }();
  return type;
}

}  // namespace

GInputStream* reply_stream_new(Bytes data) {
  auto* stream = static_cast<GInputStream*>(g_object_new(reply_stream_get_type(), nullptr));
  as_reply(stream)->data = new Bytes(std::move(data));
  return stream;
}

}  // namespace pemra
