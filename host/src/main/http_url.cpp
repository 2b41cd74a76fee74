/*
 * Turns URL text into an owned libcurl handle or an error string. A redirect is first resolved to
 * absolute text and then takes the same path as a first request, so a hop cannot skip a check. No
 * state is kept between calls: the handle in one result is the base for resolving the next
 * redirect.
 */
#include "main/http_url.h"

namespace pemra {
namespace {

// The text of one part of libcurl's reading; empty when the part is absent.
std::string part(CURLU* u, CURLUPart which, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(u, which, &text, flags) != CURLUE_OK || text == nullptr) return {};
  std::string out(text);
  curl_free(text);
  return out;
}

// Tells an empty part from an absent one, which `part` both returns as "".
bool has_part(CURLU* u, CURLUPart which) {
  char* text = nullptr;
  const bool present = curl_url_get(u, which, &text, 0) == CURLUE_OK;
  curl_free(text);
  return present;
}

}  // namespace

std::variant<HttpUrl, std::string> check_http_url(const UrlScope& scope, std::string_view url) {
  HttpUrl out;
  if (auto err = scope.check(url, &out.parsed)) return *err;
  const ParsedUrl& p = out.parsed;
  if (p.has_userinfo) return std::string("invalid URL: a user name or password is not allowed");
  out.curl.reset(curl_url());
  if (!out.curl) return std::string("cannot create an HTTP transfer");
  const std::string text = p.normalized();
  CURLU* u = out.curl.get();
  if (curl_url_set(u, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    return "invalid URL: the HTTP library cannot read " + text;
  }
  // With the default-port flag, an https URL that names no port reads as "443", so it can be
  // compared with `p.port`.
  const std::string port = part(u, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (part(u, CURLUPART_SCHEME) != p.scheme || part(u, CURLUPART_HOST) != p.host ||
      port != std::to_string(p.port) || part(u, CURLUPART_PATH) != p.path ||
      has_part(u, CURLUPART_USER) || has_part(u, CURLUPART_PASSWORD)) {
    return "invalid URL: the HTTP library reads it differently: " + text;
  }
  return out;
}

std::variant<HttpUrl, std::string> check_redirect_url(const UrlScope& scope, const HttpUrl& from,
                                                      std::string_view location) {
  // libcurl would percent-encode what it cannot take; the page's URL rules refuse it instead.
  if (auto bad = url_text_error(location)) return *bad;
  // Setting a URL on a handle that holds one resolves against it and overwrites it: "c" on path
  // /a/b gives /a/c. The copy keeps `from` unchanged.
  std::unique_ptr<CURLU, CurlUrlDeleter> resolved(curl_url_dup(from.curl.get()));
  if (!resolved) return std::string("cannot create an HTTP transfer");
  const std::string text(location);
  if (curl_url_set(resolved.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    return std::string("invalid URL: the location cannot be resolved");
  }
  return check_http_url(scope, part(resolved.get(), CURLUPART_URL));
}

}  // namespace pemra
