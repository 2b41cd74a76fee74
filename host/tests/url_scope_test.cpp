/*
 * Checks which URLs the access rules let through and how URLs and paths are read on the way.
 * UrlScope::check returns nothing for an admitted URL and an error text for a refused one, so the
 * tables compare the absence of a value with the expected verdict. The HTTP cases use an Acl built
 * on shipped_table(), while the opener cases use the one from acl(). Normalisation and path globs
 * have tests of their own.
 */
#include "main/url_scope.h"

#include <gtest/gtest.h>

#include "main/acl.h"

namespace pemra {
namespace {

struct UrlCase {
  const char* url;
  bool allowed;
};

// The table as shipped with a real HTTPS API origin (the test build's origin is the local server).
const CapabilityTable& shipped_table() {
  // Built on first use and kept until the program ends, so the returned reference stays valid for
  // any Acl made from it.
  static const CapabilityTable t =
      make_capability_table({"https://api.pemra.app", "storage.pemra.app", "media.pemra.app"});
  return t;
}

// Letter case, a final dot on the host and an explicit :443 do not change the verdict. The storage
// rule takes exactly one label before storage.pemra.app: "bucket" passes, while no label or "a.b"
// does not. Port 9000 is open to the listed hosts over http only, and port 3000 is shown admitted
// for 127.0.0.1.
TEST(UrlScope, HttpScopeMatchesParsedSchemeHostAndPort) {
  const Acl shipped(shipped_table());
  const UrlScope scope = shipped.url_scope("plugin:http|fetch");
  const UrlCase cases[] = {
      {"https://api.pemra.app/v1/auth/login", true},
      {"HTTPS://API.PEMRA.APP/v1/sync", true},
      {"https://api.pemra.app./v1", true},
      {"https://api.pemra.app:443/v1", true},
      {"https://user@api.pemra.app/v1", true},  // the scope admits it; plugin:http refuses userinfo
      {"https://a@b@api.pemra.app/v1", false},  // parsers disagree on which '@' ends the user name
      {"https://api.pemra.app@evil.example@api.pemra.app/v1", false},
      {"http://api.pemra.app/v1/auth/login", false},  // the API only over HTTPS
      {"https://api.pemra.app:8443/v1", false},
      {"https://api.pemra.app.evil/v1", false},
      {"https://api.pemra.app@evil.example/v1", false},
      {"https://evil.example/?https://api.pemra.app/", false},
      {"https://evil.example#@api.pemra.app/", false},
      {"https://evil.example\\@api.pemra.app/", false},
      {"https://evil.example%2f@api.pemra.app/", true},  // userinfo; the host is api.pemra.app
      {"https://xapi.pemra.app/v1", false},
      {"https://unrelated.example/v1", false},
      {"http://127.0.0.1:3000/v1/auth/salt", true},
      {"http://127.0.0.1:3001/v1", false},
      {"https://127.0.0.1:3000/v1", false},
      {"http://127.0.0.1/v1", false},
      {"http://localhost:9000/bucket/key", true},
      {"http://10.1.2.3:9000", true},
      {"https://10.1.2.3:9000/bucket", false},
      {"http://any.host:9001/bucket", false},
      {"https://bucket.storage.pemra.app/key?X-Signature=abc", true},
      {"https://storage.pemra.app/key", false},
      {"https://a.b.storage.pemra.app/key", false},
      {"https://bucket.storage.pemra.app.evil/key", false},
      {"https://media.pemra.app/images/a.png", true},
      {"http://media.pemra.app/images/a.png", false},
      {"https://[::1]:3000/", false},
      {"https://api.pemra.app:99999/", false},
      {"https://api.pemra.app :443/", false},
      {"", false},
      {"api.pemra.app/v1", false},
      {"https:///v1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!scope.check(c.url).has_value(), c.allowed) << c.url;
  }
}

TEST(UrlScope, OpenerScopeTakesOnlyWebUrls) {
  const UrlScope scope = acl().url_scope("plugin:opener|open_url");
  const UrlCase cases[] = {
      {"https://example.com/a?b#c", true},   {"http://example.com", true},
      {"https://example.com:8443/x", true},  {"file:///etc/passwd", false},
      {"mailto:someone@example.com", false}, {"tel:+358401234567", false},
      {"javascript:alert(1)", false},        {"https://", false},
      {"ftp://example.com/", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!scope.check(c.url).has_value(), c.allowed) << c.url;
  }
  const auto err = scope.check("file:///etc/passwd");
  ASSERT_TRUE(err);
  EXPECT_NE(err->find("not allowed"), std::string::npos) << *err;
}

// Scheme and host become lower case, the default port is dropped and dot segments are resolved:
// /a/./b/../c becomes /a/c, with query and fragment kept.
TEST(UrlScope, CheckedUrlIsNormalised) {
  ParsedUrl parsed;
  ASSERT_FALSE(Acl(shipped_table())
                   .url_scope("plugin:http|fetch")
                   .check("HTTPS://API.PEMRA.APP:443/a/./b/../c?q=1#f", &parsed));
  EXPECT_EQ(parsed.normalized(), "https://api.pemra.app/a/c?q=1#f");
  // Encoded dots count as dot segments too, and going up from the root stays at the root, so
  // /%2e%2e/x becomes /x.
  EXPECT_EQ(parse_url("http://h:8080/%2e%2e/x")->normalized(), "http://h:8080/x");
  EXPECT_EQ(parse_url("http://[::1]:9000/")->host, "[::1]");
}

TEST(UrlScope, PathGlobs) {
  struct Case {
    const char* pattern;
    const char* path;
    bool match;
  };
  const Case cases[] = {
      {"/**", "/", true},
      {"/**", "/a/b/c", true},
      {"/a/**", "/a", true},
      {"/a/**", "/ab", false},
      {"/a/*", "/a/b", true},
      {"/a/*", "/a/b/c", false},
      {"/a/*.png", "/a/x.png", true},
      {"/a/**/z", "/a/b/c/z", true},
      {"/a/**/z", "/a/z", true},
      {"/a/**/z", "/a/b/y", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(path_glob_matches(c.pattern, c.path), c.match) << c.pattern << " " << c.path;
}

}  // namespace
}  // namespace pemra
