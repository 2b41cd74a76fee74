/*
 * Moves request bodies and replies between the host and a page as file descriptors attached to
 * WebKit user messages. One signal handler takes the page's messages: it parks a body under its
 * token until a command takes it, gives a read reply file back for reuse, or hands out the reply
 * ring. In the other direction a reply goes out under a new token, and the page's answer decides
 * whether the callback gets that token or an empty string. Held bodies carry the number of the
 * page load that sent them, and holding or taking one first closes those of older loads.
 */
#include "main/shared_bytes_gtk.h"

#include <gio/gunixfdlist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>
#include <utility>

#include "main/kept_buffers.h"
#include "main/shared_bytes.h"
#include "main/shared_bytes_files.h"

namespace pemra {
namespace {

// Bodies sent ahead of their commands: a page sends one and then its command at once, so a few
// suffice; more waiting means a page that sends bodies it never uses.
constexpr std::size_t kMostHeld = 16;
// The largest body read from a memory file.
constexpr std::size_t kMostBytes = std::size_t{1} << 30;

// The whole file, read with pread into a kept buffer (reading, not mapping: the buffer's pages
// are mapped already, a fresh mapping's are not).
std::optional<Bytes> read_all(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<std::size_t>(st.st_size) > kMostBytes)
    return std::nullopt;
  Bytes out = kept_buffers::take(static_cast<std::size_t>(st.st_size));
  std::size_t at = 0;
  while (at < out.size()) {
    // The explicit offset makes the read start at byte 0 wherever the sender left the file's own
    // position.
    const ssize_t n = pread(fd, out.data() + at, out.size() - at, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    // A file that shrank after fstat gives 0 here, which ends the loop; the resize below then
    // keeps just the bytes read.
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  out.resize(at);
  return out;
}

// Lives on the heap from the send until reply_sent, since the send returns before the page
// answers.
struct ReplySend {
  std::string token;
  std::function<void(std::string)> done;
};

void reply_sent(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes back ownership of what send_shared_reply allocated, so it is freed when this function
  // ends.
  std::unique_ptr<ReplySend> send(static_cast<ReplySend*>(data));
  // No error is asked for, so a failed send shows as a null answer and counts as not held.
  WebKitUserMessage* answer =
      webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
  const bool held =
      answer != nullptr && std::string_view(webkit_user_message_get_name(answer)) == "held";
  if (answer != nullptr) g_object_unref(answer);
  send->done(held ? std::move(send->token) : std::string());
}

// The struct is deleted with the signal connection, but its three pointers are borrowed: what they
// point to must outlive that connection.
struct BodyHandler {
  SharedBodies* bodies;
  SharedReplyFiles* replies;
  ReplyRing* ring;
  std::function<std::optional<std::uint64_t>()> accept;
};

// TRUE claims a message; FALSE leaves names not known here to other handlers.
gboolean on_view_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto* handler = static_cast<BodyHandler*>(data);
  const std::string_view name = webkit_user_message_get_name(message);
  GVariant* params = webkit_user_message_get_parameters(message);
  if (name == shared_bytes::kTakenMessage) {
    if (params != nullptr && g_variant_is_of_type(params, G_VARIANT_TYPE("(s)"))) {
      // With "&s" the token points into `params` instead of being copied, so it is valid only
      // while the message is.
      const gchar* token = nullptr;
      g_variant_get(params, "(&s)", &token);
      if (const std::optional<std::uint64_t> load = handler->accept())
        handler->replies->returned(token, *load);
    }
    return TRUE;
  }
  if (name == shared_bytes::kRingMessage) {
    ReplyRing::Handout ring;
    if (handler->accept()) ring = handler->ring->hand_out();
    WebKitUserMessage* answer = nullptr;
    if (ring.fd >= 0) {
      GUnixFDList* fds = g_unix_fd_list_new_from_array(&ring.fd, 1);  // takes the file
      answer = webkit_user_message_new_with_fd_list(
          shared_bytes::kRingMessage.data(),
          g_variant_new("(tt)", static_cast<guint64>(ring.generation),
                        static_cast<guint64>(ring.capacity)),
          fds);
      g_object_unref(fds);
    } else {
      answer = webkit_user_message_new("refused", nullptr);
    }
    webkit_user_message_send_reply(message, answer);
    return TRUE;
  }
  if (name != shared_bytes::kBodyMessage) return FALSE;
  GUnixFDList* fds = webkit_user_message_get_fd_list(message);
  bool held = false;
  // The type is checked before unpacking because g_variant_get needs a format that fits the value.
  if (params != nullptr && fds != nullptr && g_variant_is_of_type(params, G_VARIANT_TYPE("(st)")) &&
      g_unix_fd_list_get_length(fds) == 1) {
    const gchar* token = nullptr;
    guint64 size = 0;
    g_variant_get(params, "(&st)", &token, &size);
    // Asked before a descriptor is duplicated, so a refused page leaves nothing to close here.
    const std::optional<std::uint64_t> load = handler->accept();
    if (load && std::string_view(token).size() == 32) {
      const int fd = g_unix_fd_list_get(fds, 0, nullptr);  // a duplicate, ours to close
      if (fd >= 0) held = handler->bodies->hold(token, fd, *load);
    }
  }
  // Sent for refusals too, so that the page learns the outcome either way.
  webkit_user_message_send_reply(message,
                                 webkit_user_message_new(held ? "held" : "refused", nullptr));
  return TRUE;
}

}  // namespace

SharedBodies::~SharedBodies() {
  for (auto& [token, held] : held_) close(held.fd);
}

void SharedBodies::drop_before(std::uint64_t current_load) {
  for (auto it = held_.begin(); it != held_.end();) {
    if (it->second.load < current_load) {
      close(it->second.fd);
      it = held_.erase(it);
    } else {
      ++it;
    }
  }
}

bool SharedBodies::hold(std::string token, int fd, std::uint64_t current_load) {
  drop_before(current_load);
  // The descriptor belongs to this method on entry, so both refusals close it. With 16 bodies
  // waiting a 17th is refused, and a duplicate token leaves the earlier body in place.
  if (held_.size() >= kMostHeld ||
      !held_.emplace(std::move(token), Held{current_load, fd}).second) {
    close(fd);
    return false;
  }
  return true;
}

std::optional<Bytes> SharedBodies::take(const std::string& token, std::uint64_t current_load) {
  drop_before(current_load);
  auto it = held_.find(token);
  if (it == held_.end()) return std::nullopt;
  const int fd = it->second.fd;
  // Erased before the read, so a token works once even when reading fails; the descriptor was
  // copied out because erasing ends the entry.
  held_.erase(it);
  std::optional<Bytes> body = read_all(fd);
  close(fd);
  return body;
}

void send_shared_reply(WebKitWebView* view, int fd, std::size_t size,
                       std::function<void(std::string token)> done) {
  std::string token = shared_bytes::new_token();
  // Without a token nothing is sent, yet the descriptor is still closed and `done` still called,
  // here before the function returns.
  if (token.empty()) {
    close(fd);
    done({});
    return;
  }
  GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);  // takes the file
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
      shared_bytes::kReplyMessage.data(),
      g_variant_new("(st)", token.c_str(), static_cast<guint64>(size)), fds);
  g_object_unref(fds);
  auto* send = new ReplySend{std::move(token), std::move(done)};
  webkit_web_view_send_message_to_page(view, message, nullptr, reply_sent, send);
}

void install_shared_bodies(WebKitWebView* view, SharedBodies* bodies, SharedReplyFiles* replies,
                           ReplyRing* ring, std::function<std::optional<std::uint64_t>()> accept) {
  auto* handler = new BodyHandler{bodies, replies, ring, std::move(accept)};
  // The destroy callback ties the handler's lifetime to the connection, so nobody else may delete
  // it.
  g_signal_connect_data(
      view, "user-message-received", G_CALLBACK(on_view_message), handler,
      +[](gpointer data, GClosure*) { delete static_cast<BodyHandler*>(data); },
      static_cast<GConnectFlags>(0));
}

}  // namespace pemra
