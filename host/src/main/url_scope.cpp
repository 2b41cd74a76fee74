/*
 * Decides whether a URL may be used, given lists of allow and deny patterns. A URL is split into
 * parts, its scheme and host put in lower case and the dot segments of its path resolved; a
 * pattern is split in a similar way but keeps its wildcards and may leave the port open. Matching
 * compares the scheme, then the host label by label, the port, and the path segment by segment.
 * The matcher compares text directly, so it relies on both sides having been through their parser
 * first.
 */
#include "main/url_scope.h"

#include "main/glob.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace pemra {
namespace {

void set_error(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

std::string lower(std::string_view s) {
  std::string out(s);
  // Taking the character as unsigned matters: std::tolower is undefined for negative values other
  // than EOF.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return out;
}

// The -1 has a second use: parse_url demands a host exactly for the schemes that have a default
// port here.
int default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

bool valid_scheme(std::string_view s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '+' || c == '-' || c == '.';
  });
}

// Writes `*port` only on success, so a caller's preset value survives a failure. Five digits at
// most keep the value within 99999, which fits an int; "65536" then fails the range check, and
// "00080" gives 80.
bool parse_port(std::string_view text, int* port) {
  if (text.empty() || text.size() > 5) return false;
  if (!std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return false;
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value > 65535) return false;
  *port = value;
  return true;
}

bool valid_reg_name(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  std::size_t label_start = 0;
  // Runs one step past the end so that the last label is checked like one followed by a dot.
  // "a..b" fails at the second dot, where the label length is 0.
  for (std::size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      const std::size_t len = i - label_start;
      // Must come before the hyphen test, which indexes the label's first and last characters and
      // needs at least one.
      if (len == 0 || len > 63) return false;
      if (host[label_start] == '-' || host[i - 1] == '-') return false;
      label_start = i + 1;
      continue;
    }
    const unsigned char c = host[i];
    if (!std::isalnum(c) && c != '-' && c != '_') return false;
  }
  return true;
}

bool valid_ipv6_literal(std::string_view inner) {
  if (inner.empty()) return false;
  return std::all_of(inner.begin(), inner.end(),
                     [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; }) &&
         inner.find(':') != std::string_view::npos;
}

// A path segment that means "." or ".." once "%2e" is read as a dot.
int dot_segment(std::string_view seg) {
  // The decoded copy serves the comparison alone; the caller keeps the segment as written. ".%2E"
  // becomes ".." and gives 2, while "..." gives 0, an ordinary name.
  std::string s;
  for (std::size_t i = 0; i < seg.size(); ++i) {
    if (seg[i] == '%' && i + 2 < seg.size() && seg[i + 1] == '2' &&
        (seg[i + 2] == 'e' || seg[i + 2] == 'E')) {
      s += '.';
      i += 2;
    } else {
      s += seg[i];
    }
  }
  if (s == ".") return 1;
  if (s == "..") return 2;
  return 0;
}

// Uses `out` as a stack of segments: a name is pushed, ".." pops one and "." adds nothing.
// "/a/b/../c" pushes a and b, pops b and pushes c, giving "/a/c". An empty path gives "/".
std::string remove_dot_segments(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t pos = path.empty() || path[0] != '/' ? 0 : 1;
  bool trailing_slash = false;
  // With `<=`, a path ending in a slash yields one last empty segment, which is how "/a/" keeps
  // its slash.
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view seg = path.substr(pos, end - pos);
    const int dots = dot_segment(seg);
    const bool last = end == path.size();
    if (dots == 1) {
      trailing_slash = last;
    } else if (dots == 2) {
      // At the root there is nothing to pop, so "/../a" becomes "/a" and cannot climb higher.
      if (!out.empty()) out.pop_back();
      // A dot segment at the end names a directory, so "/a/b/.." becomes "/a/" and not "/a".
      trailing_slash = last;
    } else {
      out.push_back(seg);
      trailing_slash = false;
    }
    pos = end + 1;
  }
  std::string result = "/";
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i) result += '/';
    result += out[i];
  }
  if (trailing_slash && result.back() != '/') result += '/';
  return result;
}

// Glob within a single segment (or host label).
bool segment_matches(std::string_view pat, std::string_view text) {
  return glob_match(pat, text);
}

// The parts are views into `s`, which must outlive them. There is always at least one part, and a
// leading separator gives an empty first one: "/a/b" splits into "", "a" and "b".
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (true) {
    const std::size_t end = s.find(sep, pos);
    if (end == std::string_view::npos) {
      parts.push_back(s.substr(pos));
      return parts;
    }
    parts.push_back(s.substr(pos, end - pos));
    pos = end + 1;
  }
}

bool glob_segments(const std::vector<std::string_view>& pat, std::size_t pi,
                   const std::vector<std::string_view>& txt, std::size_t ti) {
  while (pi < pat.size()) {
    if (pat[pi] == "**") {
      // Collapse runs of "**"; then try every split point.
      while (pi + 1 < pat.size() && pat[pi + 1] == "**") ++pi;
      if (pi + 1 == pat.size()) return true;
      for (std::size_t k = ti; k <= txt.size(); ++k) {
        if (glob_segments(pat, pi + 1, txt, k)) return true;
      }
      return false;
    }
    if (ti >= txt.size() || !segment_matches(pat[pi], txt[ti])) return false;
    ++pi;
    ++ti;
  }
  return ti == txt.size();
}

bool host_matches(std::string_view pattern, std::string_view host) {
  // Needed as its own case, because the comparison by labels below would limit "*" to hosts of a
  // single label.
  if (pattern == "*") return true;
  const auto pl = split(pattern, '.');
  const auto hl = split(host, '.');
  // A wildcard never spans a dot: "*.example.com" has three labels, so neither "example.com" nor
  // "a.b.example.com" can match it.
  if (pl.size() != hl.size()) return false;
  for (std::size_t i = 0; i < pl.size(); ++i) {
    if (!segment_matches(pl[i], hl[i])) return false;
  }
  return true;
}

}  // namespace

std::string ParsedUrl::normalized() const {
  std::string out = scheme + ":";
  if (has_authority) {
    out += "//";
    if (has_userinfo) out += userinfo + "@";
    out += host;
    // A port is written only when it differs from the default: https with 443 loses it, https with
    // 8443 keeps it.
    if (port >= 0 && port != default_port(scheme)) out += ":" + std::to_string(port);
  }
  out += path;
  // The flags, not the text, decide, so a bare "?" or "#" with nothing after it is kept.
  if (has_query) out += "?" + query;
  if (has_fragment) out += "#" + fragment;
  return out;
}

std::optional<std::string> url_text_error(std::string_view text) {
  for (unsigned char c : text) {
    // The lower bound takes in the space and the upper one DEL; reading bytes as unsigned puts
    // non-ASCII ones above it.
    if (c <= 0x20 || c >= 0x7f || c == '\\') {
      return "invalid URL: it contains a space, a control character, a backslash or non-ASCII text";
    }
  }
  return std::nullopt;
}

std::optional<ParsedUrl> parse_url(std::string_view text, std::string* error) {
  if (auto bad = url_text_error(text)) {
    set_error(error, std::move(*bad));
    return std::nullopt;
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || !valid_scheme(text.substr(0, colon))) {
    set_error(error, "invalid URL: no scheme");
    return std::nullopt;
  }
  ParsedUrl url;
  url.scheme = lower(text.substr(0, colon));
  std::string_view rest = text.substr(colon + 1);

  // The fragment is cut off before the query is looked for, since a "?" after "#" belongs to the
  // fragment: "?x#y?z" has the query "x" and the fragment "y?z".
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    url.has_fragment = true;
    url.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (const std::size_t q = rest.find('?'); q != std::string_view::npos) {
    url.has_query = true;
    url.query = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }

  if (rest.substr(0, 2) == "//") {
    url.has_authority = true;
    rest = rest.substr(2);
    std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);

    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
      // The first and the last '@' being at the same place means there is exactly one.
      if (authority.find('@') != at) {
        set_error(error, "invalid URL: more than one '@' before the host");
        return std::nullopt;
      }
      url.has_userinfo = true;
      url.userinfo = std::string(authority.substr(0, at));
      authority = authority.substr(at + 1);
    }
    std::string_view host = authority;
    std::string_view port_text;
    bool has_port = false;
    // Brackets are handled first because an IPv6 address has colons of its own, which the search
    // for a port below would cut at.
    if (!authority.empty() && authority[0] == '[') {
      const std::size_t close = authority.find(']');
      if (close == std::string_view::npos || !valid_ipv6_literal(authority.substr(1, close - 1))) {
        set_error(error, "invalid URL: malformed IPv6 host");
        return std::nullopt;
      }
      host = authority.substr(0, close + 1);
      const std::string_view after = authority.substr(close + 1);
      if (!after.empty()) {
        if (after[0] != ':') {
          set_error(error, "invalid URL: malformed host");
          return std::nullopt;
        }
        has_port = true;
        port_text = after.substr(1);
      }
    } else if (const std::size_t c = authority.rfind(':'); c != std::string_view::npos) {
      host = authority.substr(0, c);
      has_port = true;
      port_text = authority.substr(c + 1);
    }
    url.host = lower(host);
    // One trailing dot is dropped, so "example.com." is matched as "example.com".
    if (!url.host.empty() && url.host.back() == '.' && url.host.front() != '[') url.host.pop_back();
    if (url.host.front() != '[' && !url.host.empty() && !valid_reg_name(url.host)) {
      set_error(error, "invalid URL: malformed host");
      return std::nullopt;
    }
    if (url.host.empty() && default_port(url.scheme) >= 0) {
      set_error(error, "invalid URL: no host");
      return std::nullopt;
    }
    url.port = default_port(url.scheme);
    if (has_port && !port_text.empty() && !parse_port(port_text, &url.port)) {
      set_error(error, "invalid URL: bad port");
      return std::nullopt;
    }
    url.path = remove_dot_segments(rest);
  } else {
    // Refuses "https:a" here, where it would otherwise pass as an opaque URL without a host.
    if (default_port(url.scheme) >= 0) {
      set_error(error, "invalid URL: no host");
      return std::nullopt;
    }
    url.path = std::string(rest);  // opaque ("mailto:a@b")
  }
  return url;
}

std::optional<UrlPattern> parse_url_pattern(std::string_view text, std::string* error) {
  const std::size_t sep = text.find("://");
  if (sep == std::string_view::npos || !valid_scheme(text.substr(0, sep))) {
    set_error(error, "invalid URL pattern: " + std::string(text));
    return std::nullopt;
  }
  UrlPattern p;
  p.scheme = lower(text.substr(0, sep));
  std::string_view rest = text.substr(sep + 3);
  const std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  const std::string_view path =
      slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
  std::string_view port_text;
  bool has_port = false;
  if (const std::size_t c = authority.rfind(':');
      c != std::string_view::npos && authority.find(']') == std::string_view::npos) {
    port_text = authority.substr(c + 1);
    authority = authority.substr(0, c);
    has_port = true;
  }
  p.host = lower(authority);
  if (p.host.empty()) {
    set_error(error, "invalid URL pattern: " + std::string(text));
    return std::nullopt;
  }
  if (has_port) {
    if (port_text != "*") {
      int port = 0;
      if (!parse_port(port_text, &port)) {
        set_error(error, "invalid URL pattern: " + std::string(text));
        return std::nullopt;
      }
      p.port = port;
    }
  } else if (!path.empty()) {
    p.port = default_port(p.scheme);
  }
  p.path = std::string(path);
  return p;
}

bool path_glob_matches(std::string_view pattern, std::string_view path) {
  return glob_segments(split(pattern, '/'), 0, split(path, '/'), 0);
}

bool url_pattern_matches(const UrlPattern& pattern, const ParsedUrl& url) {
  if (pattern.scheme != url.scheme || !url.has_authority) return false;
  if (!host_matches(pattern.host, url.host)) return false;
  if (pattern.port && *pattern.port != url.port) return false;
  if (!pattern.path.empty() && !path_glob_matches(pattern.path, url.path)) return false;
  return true;
}

UrlScope::UrlScope(const std::vector<std::string>& allow, const std::vector<std::string>& deny) {
  for (const auto& a : allow) {
    if (auto p = parse_url_pattern(a)) allow_.push_back(*p);
  }
  for (const auto& d : deny) {
    if (auto p = parse_url_pattern(d)) deny_.push_back(*p);
  }
}

std::optional<std::string> UrlScope::check(std::string_view url, ParsedUrl* parsed) const {
  std::string error;
  const auto u = parse_url(url, &error);
  if (!u) return error;
  const auto matches = [&](const UrlPattern& p) { return url_pattern_matches(p, *u); };
  // Deny is asked first and wins over any allow match. An empty allow list refuses every URL,
  // because none_of is true for an empty range.
  if (std::any_of(deny_.begin(), deny_.end(), matches) ||
      std::none_of(allow_.begin(), allow_.end(), matches)) {
    return "url not allowed by the scope: " + u->normalized();
  }
  // Written only on success; after a refusal the caller's object is unchanged.
  if (parsed) *parsed = *u;
  return std::nullopt;
}

}  // namespace pemra
