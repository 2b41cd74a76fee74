// The host's side of the shared byte transfers (see shared_bytes.h): bodies the page's module
// sent, held until their command comes, and replies sent to the page as memory files.
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "main/command.h"
#include "main/reply_ring.h"
#include "main/shared_reply_files.h"

namespace pemra {

// Bodies the main window's page sent as memory files, by token, each until its command takes it
// or a new page load replaces the one that sent it. Main thread only.
class SharedBodies {
 public:
  SharedBodies() = default;
  SharedBodies(const SharedBodies&) = delete;
  SharedBodies& operator=(const SharedBodies&) = delete;
  ~SharedBodies();

  // Takes `fd` (closed when refused) for the page load `current_load`: false for a token held
  // already or when too many wait.
  bool hold(std::string token, int fd, std::uint64_t current_load);
  // The body held under `token`, read and its file closed; nothing when there is none.
  std::optional<Bytes> take(const std::string& token, std::uint64_t current_load);

 private:
  struct Held {
    std::uint64_t load = 0;
    int fd = -1;
  };
  void drop_before(std::uint64_t current_load);
  std::map<std::string, Held> held_;
};

// Sends the memory file `fd` (taken) of `size` bytes to the page of `view` under a new token, and
// calls `done` on the main thread with the token once the page holds it, or with an empty one when
// it did not take it.
void send_shared_reply(WebKitWebView* view, int fd, std::size_t size,
                       std::function<void(std::string token)> done);

// Handles the bodies the page of `view` sends, its word that it has read a reply's file (back
// to `replies`) and its asking for the reply ring (handed out of `ring`); `accept` answers the
// page load they count for, or nothing when the page may not call (bodies are refused and their
// files closed, the word is ignored and the ring is not handed out).
void install_shared_bodies(WebKitWebView* view, SharedBodies* bodies, SharedReplyFiles* replies,
                           ReplyRing* ring, std::function<std::optional<std::uint64_t>()> accept);

}  // namespace pemra
