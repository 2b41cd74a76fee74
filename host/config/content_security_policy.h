// The content security policy the app scheme sends with the page. The page holds the account's
// data key and may call every granted command, so it may run only the app's own code and reach
// only the host and the API server.
#pragma once

#include <string>
#include <string_view>

namespace pemra {

// The policy text for a page whose inline start-up script has `startup_script_hash` (policy
// source form, 'sha256-...'; empty when the page has none), talking to the command scheme at
// `command_origin` and to the API server at `api_origin` (http(s), also reached over ws(s)).
std::string content_security_policy(std::string_view startup_script_hash,
                                    std::string_view api_origin, std::string_view command_origin);

// "http://h:p" -> "ws://h:p", "https://h" -> "wss://h"; any other text is returned as it is.
std::string websocket_origin(std::string_view http_origin);

}  // namespace pemra
