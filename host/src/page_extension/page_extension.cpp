// The web process's side of the shared byte transfers: a module WebKit loads into the page's
// process, which moves large command bodies and replies through memory files instead of the
// command scheme's stream (which WebKit carries in small pieces and copies more than once).
//
// To the app's own page (the main frame of pemra://localhost/) it gives window.__pemraShared:
//   take(token)         the reply the host sent under `token` as a new Uint8Array, read straight
//                       from the memory file into the array, once; null when there is none;
//   put(bytes, done)    writes a Uint8Array into a new memory file and sends it to the host, then
//                       calls done(token) once the host holds it (done(null) when it refused);
//   ring()              " <generation> <taken>" once the document has the host's reply ring (the
//                       rows of message replies, main/reply_ring.h), for its commands to carry,
//                       else "";
//   rows(where)         the rows at `where` ("<generation> <number> <offset> <size>") in the ring
//                       as a new Uint8Array, counted as taken; null when `where` is not in it.
// The host decides what is sent where: it sends a reply's file to the web view that ran the
// command, under a random token, and accepts bodies only from the window that may call. Tokens are
// single-use, and every file is closed as soon as it is read or sent; the module tells the host
// when it has read and closed a reply's file, which the host then writes the next reply into.
//
// The array is the engine's own, filled by one read: an ArrayBuffer over the mapped file itself
// would save that copy, but the engine keeps byte arrays in a reserved region of its own and ends
// the web process when handed memory from outside it.
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "main/shared_bytes.h"
#include "main/shared_bytes_files.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif

namespace {

using pemra::shared_bytes::kBodyMessage;
using pemra::shared_bytes::kPageObject;
using pemra::shared_bytes::kReplyMessage;
using pemra::shared_bytes::kRingMessage;
using pemra::shared_bytes::kTakenMessage;

constexpr std::string_view kPagePrefix = "pemra://localhost/";
// Replies sent ahead of the page taking them: it takes each as soon as its command answers.
constexpr std::size_t kMostHeld = 16;

struct Held {
  int fd = -1;
  std::size_t size = 0;
};

// The replies each page holds, by page id; main thread only.
std::map<guint64, std::map<std::string, Held>>& held_replies() {
  static std::map<guint64, std::map<std::string, Held>> held;
  return held;
}

// The reply ring of a page's current document, mapped read-only, and how far the page has taken
// its regions: the host writes a region's room again only once every region up to it is taken.
struct Ring {
  std::uint64_t generation = 0;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::uint64_t taken = 0;        // every region up to this number is taken
  std::set<std::uint64_t> ahead;  // taken past it, out of turn
};

std::map<guint64, Ring>& rings() {
  static std::map<guint64, Ring> all;
  return all;
}

// A number for each document of each page, so that a ring asked for by a document that is gone
// is not given to the next.
std::map<guint64, std::uint64_t>& documents() {
  static std::map<guint64, std::uint64_t> all;
  return all;
}

void drop_ring(guint64 page) {
  auto& all = rings();
  auto it = all.find(page);
  if (it == all.end()) return;
  if (it->second.data != nullptr)
    munmap(const_cast<std::uint8_t*>(it->second.data), it->second.size);
  all.erase(it);
}

WebKitWebExtension*& pemra_extension() {
  static WebKitWebExtension* extension = nullptr;
  return extension;
}

void release(Held h) {
  if (h.fd >= 0) close(h.fd);
}

void drop_page(guint64 page) {
  auto& all = held_replies();
  auto it = all.find(page);
  if (it == all.end()) return;
  for (auto& [token, held] : it->second) release(held);
  all.erase(it);
}

gboolean on_page_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (std::string_view(webkit_user_message_get_name(message)) != kReplyMessage) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  bool held = false;
  if (params != nullptr && fds != nullptr && g_variant_is_of_type(params, G_VARIANT_TYPE("(st)")) &&
      g_unix_fd_list_get_length(fds) == 1) {
    const gchar* token = nullptr;
    guint64 size = 0;
    g_variant_get(params, "(&st)", &token, &size);
    const int fd = g_unix_fd_list_get(fds, 0, nullptr);  // a duplicate, ours to close
    if (fd >= 0) {
      auto& mine = held_replies()[webkit_web_page_get_id(page)];
      held = mine.size() < kMostHeld && mine.emplace(token, Held{fd, size}).second;
      if (!held) close(fd);
    }
  }
  webkit_user_message_send_reply(message,
                                 webkit_user_message_new(held ? "held" : "refused", nullptr));
  return TRUE;
}

// Maps in the pages wholly inside the `size` bytes at `data` at once, keeping what they hold. A
// new array's memory is not yet mapped, and on this kind of machine one call mapping all of a
// large reply's pages costs a fraction of the faults that writing into them one by one takes
// (5 MiB: about 1 ms and a 10 ms read, against a 20 ms read). A kernel without it says no.
void map_in(void* data, std::size_t size) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t head = (page - reinterpret_cast<std::uintptr_t>(data) % page) % page;
  if (size <= head) return;
  const std::size_t length = (size - head) / page * page;
  if (length > 0) madvise(static_cast<std::uint8_t*>(data) + head, length, MADV_POPULATE_WRITE);
}

// Reads all of `size` bytes of `fd` into `out`.
bool read_all(int fd, void* out, std::size_t size) {
  auto* at = static_cast<std::uint8_t*>(out);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(fd, at + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Tells the host the file of the reply under `token` is read and closed here: it may write it
// again for a later reply.
void say_taken(guint64 page_id, const char* token) {
  WebKitWebPage* page = webkit_web_extension_get_page(pemra_extension(), page_id);
  if (page == nullptr) return;
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new(kTakenMessage.data(), g_variant_new("(s)", token)), nullptr,
      nullptr, nullptr);
}

// take(token): the held reply as a new Uint8Array, its file closed.
JSCValue* take_reply(const char* token, gpointer page_id) {
  JSCContext* context = jsc_context_get_current();
  auto& all = held_replies();
  auto page = all.find(GPOINTER_TO_SIZE(page_id));
  if (token == nullptr || page == all.end()) return jsc_value_new_null(context);
  auto it = page->second.find(token);
  if (it == page->second.end()) return jsc_value_new_null(context);
  const Held held = it->second;
  page->second.erase(it);
  JSCValue* array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, held.size);
  gsize length = 0;
  void* data = held.size > 0 ? jsc_value_typed_array_get_data(array, &length) : nullptr;
  if (data != nullptr) map_in(data, held.size);
  const bool read = held.size == 0 || (data != nullptr && read_all(held.fd, data, held.size));
  release(held);
  say_taken(GPOINTER_TO_SIZE(page_id), token);
  if (read) return array;
  g_object_unref(array);
  return jsc_value_new_null(context);
}

struct PendingBody {
  std::string token;
  JSCValue* done;
};

void body_sent(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingBody*>(data);
  WebKitUserMessage* reply =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, nullptr);
  const bool held =
      reply != nullptr && std::string_view(webkit_user_message_get_name(reply)) == "held";
  if (reply != nullptr) g_object_unref(reply);
  JSCValue* token =
      held ? jsc_value_new_string(jsc_value_get_context(pending->done), pending->token.c_str())
           : jsc_value_new_null(jsc_value_get_context(pending->done));
  JSCValue* out = jsc_value_function_call(pending->done, JSC_TYPE_VALUE, token, G_TYPE_NONE);
  if (out != nullptr) g_object_unref(out);
  g_object_unref(token);
  g_object_unref(pending->done);
  delete pending;
}

// put(bytes, done): false when it could not start (the caller sends the bytes the usual way).
gboolean put_body(JSCValue* bytes, JSCValue* done, gpointer page_id) {
  if (!jsc_value_is_typed_array(bytes) || !jsc_value_is_function(done)) return FALSE;
  WebKitWebPage* page = webkit_web_extension_get_page(pemra_extension(), GPOINTER_TO_SIZE(page_id));
  if (page == nullptr) return FALSE;
  gsize length = 0;
  const void* data = jsc_value_typed_array_get_data(bytes, &length);
  const gsize size = jsc_value_typed_array_get_size(bytes);
  const std::string token = pemra::shared_bytes::new_token();
  if (token.empty()) return FALSE;
  const int fd = pemra::shared_bytes::memory_file_of("pemra-body", data, size);
  if (fd < 0) return FALSE;
  GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);  // takes the file
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
      kBodyMessage.data(), g_variant_new("(st)", token.c_str(), static_cast<guint64>(size)), fds);
  g_object_unref(fds);
  auto* pending = new PendingBody{token, JSC_VALUE(g_object_ref(done))};
  webkit_web_page_send_message_to_view(page, message, nullptr, body_sent, pending);
  return TRUE;
}

struct RingAsked {
  guint64 page;
  std::uint64_t document;
};

void ring_answered(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<RingAsked> asked(static_cast<RingAsked*>(data));
  WebKitUserMessage* answer =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, nullptr);
  if (answer == nullptr) return;
  GVariant* params = webkit_user_message_get_parameters(answer);
  GUnixFDList* fds = webkit_user_message_get_fd_list(answer);
  const auto doc = documents().find(asked->page);
  if (std::string_view(webkit_user_message_get_name(answer)) == kRingMessage && params != nullptr &&
      fds != nullptr && g_variant_is_of_type(params, G_VARIANT_TYPE("(tt)")) &&
      g_unix_fd_list_get_length(fds) == 1 && doc != documents().end() &&
      doc->second == asked->document) {
    guint64 generation = 0;
    guint64 size = 0;
    g_variant_get(params, "(tt)", &generation, &size);
    const int fd = g_unix_fd_list_get(fds, 0, nullptr);  // a duplicate, ours to close
    if (fd >= 0 && size > 0) {
      void* mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
      if (mapped != MAP_FAILED) {
        drop_ring(asked->page);
        Ring& ring = rings()[asked->page];
        ring.generation = generation;
        ring.data = static_cast<const std::uint8_t*>(mapped);
        ring.size = size;
      }
    }
    if (fd >= 0) close(fd);
  }
  g_object_unref(answer);
}

void ask_for_ring(WebKitWebPage* page, std::uint64_t document) {
  auto* asked = new RingAsked{webkit_web_page_get_id(page), document};
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(kRingMessage.data(), nullptr),
                                       nullptr, ring_answered, asked);
}

// ring(): " <generation> <taken>" for the command's first line, or "" while the page has no ring.
JSCValue* ring_state(gpointer page_id) {
  JSCContext* context = jsc_context_get_current();
  auto& all = rings();
  auto it = all.find(GPOINTER_TO_SIZE(page_id));
  if (it == all.end()) return jsc_value_new_string(context, "");
  char text[48];
  std::snprintf(text, sizeof text, " %llu %llu",
                static_cast<unsigned long long>(it->second.generation),
                static_cast<unsigned long long>(it->second.taken));
  return jsc_value_new_string(context, text);
}

// rows("<generation> <number> <offset> <size>"): the region as a new Uint8Array, or null when it
// is not one of this ring's.
JSCValue* take_rows(const char* where, gpointer page_id) {
  JSCContext* context = jsc_context_get_current();
  auto& all = rings();
  auto it = all.find(GPOINTER_TO_SIZE(page_id));
  unsigned long long generation = 0, seq = 0, offset = 0, size = 0;
  if (where == nullptr || it == all.end() ||
      std::sscanf(where, "%llu %llu %llu %llu", &generation, &seq, &offset, &size) != 4)
    return jsc_value_new_null(context);
  Ring& ring = it->second;
  if (generation != ring.generation || seq <= ring.taken || offset > ring.size ||
      size > ring.size - offset || size == 0)
    return jsc_value_new_null(context);
  JSCValue* array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, size);
  gsize length = 0;
  void* data = jsc_value_typed_array_get_data(array, &length);
  if (data == nullptr) {
    g_object_unref(array);
    return jsc_value_new_null(context);
  }
  std::memcpy(data, ring.data + offset, size);
  if (seq == ring.taken + 1) {
    ring.taken = seq;
    while (!ring.ahead.empty() && *ring.ahead.begin() == ring.taken + 1) {
      ring.taken = *ring.ahead.begin();
      ring.ahead.erase(ring.ahead.begin());
    }
  } else {
    ring.ahead.insert(seq);
  }
  return array;
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  const guint64 id = webkit_web_page_get_id(page);
  drop_page(id);  // a new document: what the last one left uncollected goes
  drop_ring(id);
  const std::uint64_t document = ++documents()[id];
  const char* uri = webkit_frame_get_uri(frame);
  if (uri == nullptr || std::string_view(uri).substr(0, kPagePrefix.size()) != kPagePrefix) return;
  ask_for_ring(page, document);
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* shared = jsc_value_new_object(context, nullptr, nullptr);
  JSCValue* take =
      jsc_value_new_function(context, "take", G_CALLBACK(take_reply), GSIZE_TO_POINTER(id), nullptr,
                             JSC_TYPE_VALUE, 1, G_TYPE_STRING);
  JSCValue* put =
      jsc_value_new_function(context, "put", G_CALLBACK(put_body), GSIZE_TO_POINTER(id), nullptr,
                             G_TYPE_BOOLEAN, 2, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  JSCValue* ring = jsc_value_new_function(context, "ring", G_CALLBACK(ring_state),
                                          GSIZE_TO_POINTER(id), nullptr, JSC_TYPE_VALUE, 0);
  JSCValue* rows =
      jsc_value_new_function(context, "rows", G_CALLBACK(take_rows), GSIZE_TO_POINTER(id), nullptr,
                             JSC_TYPE_VALUE, 1, G_TYPE_STRING);
  jsc_value_object_set_property(shared, "take", take);
  jsc_value_object_set_property(shared, "put", put);
  jsc_value_object_set_property(shared, "ring", ring);
  jsc_value_object_set_property(shared, "rows", rows);
  g_object_unref(rows);
  g_object_unref(ring);
  jsc_context_set_value(context, kPageObject.data(), shared);
  g_object_unref(put);
  g_object_unref(take);
  g_object_unref(shared);
  g_object_unref(context);
}

void on_page_gone(gpointer id, GObject*) {
  drop_page(GPOINTER_TO_SIZE(id));
  drop_ring(GPOINTER_TO_SIZE(id));
  documents().erase(GPOINTER_TO_SIZE(id));
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_page_message), nullptr);
  g_object_weak_ref(G_OBJECT(page), on_page_gone, GSIZE_TO_POINTER(webkit_web_page_get_id(page)));
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  pemra_extension() = extension;
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}
