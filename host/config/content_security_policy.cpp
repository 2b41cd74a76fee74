#include "content_security_policy.h"

#include <utility>

namespace pemra {

std::string websocket_origin(std::string_view http_origin) {
  using Swap = std::pair<std::string_view, std::string_view>;
  for (const auto& [from, to] : {Swap{"https://", "wss://"}, Swap{"http://", "ws://"}}) {
    if (http_origin.starts_with(from))
      return std::string(to) + std::string(http_origin.substr(from.size()));
  }
  return std::string(http_origin);
}

std::string content_security_policy(std::string_view startup_script_hash,
                                    std::string_view api_origin, std::string_view command_origin) {
  std::string script_src = "script-src 'self'";
  if (!startup_script_hash.empty()) script_src += " " + std::string(startup_script_hash);
  // The Argon2id and hash code is WebAssembly, whose objects need this; eval stays refused.
  script_src += " 'wasm-unsafe-eval'";
  const std::string api(api_origin);
  const std::string directives[] = {
      "default-src 'self'",
      script_src,
      "style-src 'self'",
      // React and the editor write style attributes; style elements still need the style sheet.
      "style-src-attr 'unsafe-inline'",
      "img-src 'self' blob: data:",
      // Storage and media go through the host's HTTP commands, so the page itself reaches only
      // the host and the API server (REST and its WebSocket).
      "connect-src " + std::string(command_origin) + " " + api + " " + websocket_origin(api),
      "worker-src 'self' blob:",
      "object-src 'none'",
      "base-uri 'none'",
      "form-action 'none'",
      "frame-src 'none'",
  };
  std::string out;
  for (const auto& d : directives) {
    if (!out.empty()) out += "; ";
    out += d;
  }
  return out;
}

}  // namespace pemra
