// The web view's side of the bridge: the page's own scheme (pemra://localhost/, served from the
// embedded assets) and the command scheme (pemra-ipc://localhost/<command>, answered by the
// router).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "main/assets.h"
#include "main/router.h"
#include "main/worker_pool.h"

namespace pemra {

struct Bridge {
  const AssetTable* assets = nullptr;
  const Router* router = nullptr;
  WorkerPool* pool = nullptr;
  // Sent as the Content-Security-Policy of every answer of the page's scheme.
  std::string content_security_policy;
  // The web view labelled "main" (the only one allowed to call); null before it exists.
  WebKitWebView* main_view = nullptr;
};

// Registers both schemes on the context and marks them secure (and the command scheme
// CORS-enabled).
void install_schemes(WebKitWebContext* context, Bridge* bridge);

// The decoded command name of a command URI ("pemra-ipc://localhost/plugin%3Aapp%7Cversion"), or
// empty when the URI is not one.
std::string command_from_uri(const char* uri);

}  // namespace pemra
