// The URL of one HTTP request or redirect hop, checked once and sent as checked: the scope check
// parses and normalises it, libcurl reads the normalised text into the handle the transfer is
// sent with, and the two readings must agree on scheme, host, port and path. A URL that either
// parser finds ambiguous is refused before any connection: user names and passwords (the host
// after an '@' is where look-alike URLs hide), several '@', control characters and spaces.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "main/url_scope.h"

namespace pemra {

struct CurlUrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

struct HttpUrl {
  ParsedUrl parsed;                             // what the scope matched
  std::unique_ptr<CURLU, CurlUrlDeleter> curl;  // libcurl's reading of `parsed.normalized()`
};

// `url` checked against `scope` and read by libcurl; else the error text.
std::variant<HttpUrl, std::string> check_http_url(const UrlScope& scope, std::string_view url);

// A redirect's Location value resolved against the URL it came from (relative references as a
// browser resolves them), then checked as above.
std::variant<HttpUrl, std::string> check_redirect_url(const UrlScope& scope, const HttpUrl& from,
                                                      std::string_view location);

}  // namespace pemra
