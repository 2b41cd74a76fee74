// URL scopes: a URL is parsed and normalised first, then matched by scheme, host, port and path
// against URL patterns. Text comparison of raw URLs is never used, so look-alikes such as
// "https://api.example.evil" or "https://api.example@evil" cannot slip through.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pemra {

struct ParsedUrl {
  std::string scheme;         // lower case, without ':'
  std::string userinfo;       // as written, without '@'
  bool has_userinfo = false;  // an '@' stood before the host (even with nothing in front of it)
  std::string host;           // lower case; IPv6 literals keep their brackets
  int port = -1;         // effective port (the scheme's default when none is written); -1: none
  std::string path;      // dot segments removed; "/" when empty on a hierarchical URL
  std::string query;     // without '?'
  std::string fragment;  // without '#'
  bool has_authority = false;
  bool has_query = false;
  bool has_fragment = false;

  // The URL as it should be sent on: lower-case scheme and host, the default port left out,
  // dot segments removed.
  std::string normalized() const;
};

// Parses an absolute URL. Refuses control characters, spaces, backslashes and non-ASCII text
// (which browsers and URL libraries read differently), more than one '@' before the host (where
// parsers disagree about which one ends the user name), bad ports and malformed hosts.
std::optional<ParsedUrl> parse_url(std::string_view text, std::string* error = nullptr);

// The error text when `text` holds a space, a control character, a backslash or non-ASCII bytes;
// nullopt when it holds none. The first step of `parse_url`, for URL text that is resolved
// elsewhere (a redirect's relative location).
std::optional<std::string> url_text_error(std::string_view text);

// A URL pattern "scheme://host[:port][/path]". In the host, "*" stands for any run of characters
// within one label (a lone "*" for any host); in the path, "*" stands for any run within one
// segment and "**" for any number of segments. Components left out after the last written one match
// anything ("https://*" is every https URL); a pattern with a path but no port means the scheme's
// default port. Query and fragment are never part of the match.
struct UrlPattern {
  std::string scheme;
  std::string host;
  std::optional<int> port;  // nullopt: any port
  std::string path;         // empty: any path
};

std::optional<UrlPattern> parse_url_pattern(std::string_view text, std::string* error = nullptr);
bool url_pattern_matches(const UrlPattern& pattern, const ParsedUrl& url);

// Glob over '/'-separated segments: "*" within one segment, "**" across any number of segments.
bool path_glob_matches(std::string_view pattern, std::string_view path);

// A list of allowed and denied URL patterns, built from scope values.
class UrlScope {
 public:
  UrlScope() = default;
  UrlScope(const std::vector<std::string>& allow, const std::vector<std::string>& deny);

  // nullopt when `url` parses, matches an allow pattern and no deny pattern; else the error text.
  // `parsed`, when given, receives the parsed URL so that callers use exactly what was checked.
  std::optional<std::string> check(std::string_view url, ParsedUrl* parsed = nullptr) const;

 private:
  std::vector<UrlPattern> allow_;
  std::vector<UrlPattern> deny_;
};

}  // namespace pemra
