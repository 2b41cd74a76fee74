// plugin:http: the page's HTTP client. `fetch` checks the URL against the scope and keeps the
// request under a resource id; `fetch_send` sends it and answers the response head with a body id;
// `fetch_read_body` answers the next chunk followed by a flag byte (0: more to read, 1: ended; the
// bytes before a 1 are the body's last, none when the end comes alone);
// the two cancel commands abort and drop the resource.
#pragma once

#include <memory>

#include "main/command.h"
#include "main/http_client.h"
#include "main/url_scope.h"

namespace pemra {

std::unique_ptr<Plugin> make_http_plugin(UrlScope scope);
std::unique_ptr<Plugin> make_http_plugin(UrlScope scope, HttpClient::Options options);

}  // namespace pemra
