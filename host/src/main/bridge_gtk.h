// The web view's side of the bridge: the page's own scheme (pemra://localhost/, served from the
// embedded assets) and the command scheme (pemra-ipc://localhost/<command>, answered by the
// router).
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "main/asset_prefetch.h"
#include "main/assets.h"
#include "main/reply_ring.h"
#include "main/router.h"
#include "main/shared_bytes_gtk.h"
#include "main/worker_pool.h"

namespace pemra {

// The byte and row replies of commands that came as script messages, whose replies carry text
// only: kept until the page collects each once through the command scheme. Main thread only.
class HeldReplies {
 public:
  struct Held {
    std::uint64_t load = 0;  // the page load the command came from
    const char* content_type = "";
    Bytes body;
  };
  // Answers the number the page collects the reply by.
  std::uint64_t hold(Held reply);
  // The reply held under `id` (nothing when there is none, or it was collected); what pages that
  // `current_load` replaced left uncollected is dropped.
  std::optional<Held> take(std::uint64_t id, std::uint64_t current_load);

 private:
  std::uint64_t next_ = 0;
  std::map<std::uint64_t, Held> held_;
};

// Room for a few of the largest rows a message's reply carries, on their way at once.
inline constexpr std::size_t kReplyRingBytes = std::size_t{256} << 10;

struct Bridge {
  const AssetTable* assets = nullptr;
  // The same files decompressed ahead, each taken by its first request (null: none are).
  AssetPrefetch* prefetched = nullptr;
  const Router* router = nullptr;
  WorkerPool* pool = nullptr;
  // Sent as the Content-Security-Policy of every answer of the page's scheme.
  std::string content_security_policy;
  // The web view labelled "main" (the only one allowed to call); null before it exists.
  WebKitWebView* main_view = nullptr;
  HeldReplies held_replies;
  // Bodies the main page's module sent as memory files, for the commands that name them.
  SharedBodies shared_bodies;
  // The memory files of large replies to the main page, kept while it reads them and after.
  SharedReplyFiles shared_replies;
  // Where the rows of the main page's message replies go, once its module has the file.
  ReplyRing reply_ring{kReplyRingBytes};
};

// Registers both schemes on the context and marks them secure (and the command scheme
// CORS-enabled).
void install_schemes(WebKitWebContext* context, Bridge* bridge);

// The channel of the small commands, window.webkit.messageHandlers.pemraIpc, on the content of the
// main web view: a command with JSON arguments and no headers travels as the text
// "<page load>\n<command>\n<JSON arguments>" and is answered "J<JSON>", "E<error text>",
// "R<base64>" for rows of up to 64 KiB or, for bytes and larger rows, "H<number>", which the page
// collects with a POST to the bare command base carrying the header Pemra-Reply: <number>. A page
// whose module has the reply ring writes "<page load> <generation> <taken>" first and may be
// answered "S<generation> <number> <offset> <size>" for rows in the ring. An empty command answers
// the page load's number.
void install_command_messages(WebKitUserContentManager* content, Bridge* bridge);

// Takes the bodies the page's module sends from `view` as memory files (see shared_bytes.h), while
// `view` shows the app's page in window "main"; the module's own replies need nothing installed.
void install_shared_bytes(WebKitWebView* view, Bridge* bridge);

// The decoded command name of a command URI ("pemra-ipc://localhost/plugin%3Aapp%7Cversion"), or
// empty when the URI is not one.
std::string command_from_uri(const char* uri);

}  // namespace pemra
