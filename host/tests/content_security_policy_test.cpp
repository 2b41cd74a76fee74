/*
 * Tests the content security policy and the start-up script hash it carries. The policy string is
 * split into a map and compared with a full expected set. The hash is checked in two ways: the
 * embedded one against a digest computed here from the built page, and one produced by running the
 * embedding tool on a small page made for the test. The second also follows the hash into the
 * policy.
 */
#include "content_security_policy.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>

#include "app_config.h"
#include "main/assets.h"

namespace pemra {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Directive name -> its sources, as written in the policy.
std::map<std::string, std::string> directives(const std::string& policy) {
  std::map<std::string, std::string> out;
  std::size_t at = 0;
  while (at < policy.size()) {
    // The last directive has no separator after it, so it runs to the end of the string; `at` then
    // lands past the end and the loop stops.
    std::size_t end = policy.find("; ", at);
    if (end == std::string::npos) end = policy.size();
    const std::string d = policy.substr(at, end - at);
    const std::size_t space = d.find(' ');
    // The name ends at the first space and the rest stays one string, so the order of sources
    // matters in comparisons. A directive given twice fails here, as browsers ignore the repeat.
    EXPECT_TRUE(out.emplace(d.substr(0, space), d.substr(space + 1)).second) << d;
    at = end + 2;
  }
  return out;
}

std::string sha256_source(const std::string& text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  // The length macro counts the terminating null: 32 digest bytes take 44 characters and so 45
  // bytes, which lets the array be appended as a C string below.
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return std::string("'sha256-") + b64 + "'";
}

TEST(ContentSecurityPolicy, IsTheOnePolicyOfTheConfiguration) {
  const AppContext ctx = build_context(embedded_assets());
  const std::string api(api_origin());
  const std::map<std::string, std::string> expected = {
      {"default-src", "'self'"},
      {"script-src",
       "'self' " + std::string(embedded_assets().startup_script_hash()) + " 'wasm-unsafe-eval'"},
      {"style-src", "'self'"},
      {"style-src-attr", "'unsafe-inline'"},
      {"img-src", "'self' blob: data:"},
      {"connect-src", "pemra-ipc://localhost " + api + " " + websocket_origin(api)},
      {"worker-src", "'self' blob:"},
      {"object-src", "'none'"},
      {"base-uri", "'none'"},
      {"form-action", "'none'"},
      {"frame-src", "'none'"},
  };
  // Maps compare without regard to the order of directives, but a missing or additional one fails.
  EXPECT_EQ(directives(ctx.config.csp), expected);
}

TEST(ContentSecurityPolicy, WebSocketFormOfTheApiOrigin) {
  // The scheme changes from http to ws or from https to wss, while host and port stay.
  const std::pair<const char*, const char*> cases[] = {
      {"http://127.0.0.1:3000", "ws://127.0.0.1:3000"},
      {"https://api.pemra.app", "wss://api.pemra.app"},
      {"https://api.pemra.app:8443", "wss://api.pemra.app:8443"},
  };
  for (const auto& [origin, ws] : cases) EXPECT_EQ(websocket_origin(origin), ws) << origin;
}

TEST(ContentSecurityPolicy, AdmitsTheBuiltStartupScriptByItsDigest) {
  // The inline script of the page this build embedded, hashed here on its own.
  const std::string html = read_text(fs::path(PEMRA_PAGE_DIST) / "index.html");
  const std::size_t open = html.find("<script>");
  ASSERT_NE(open, std::string::npos) << "the built page has no inline start-up script";
  const std::size_t body = open + std::string("<script>").size();
  // The digest covers exactly the text between the tags, whitespace included, because that is what
  // a browser hashes.
  const std::string script = html.substr(body, html.find("</script>", body) - body);
  // sodium_init returns 1 when it has already run, so only a negative value is a failure.
  ASSERT_GE(sodium_init(), 0);
  EXPECT_EQ(embedded_assets().startup_script_hash(), sha256_source(script));
}

TEST(ContentSecurityPolicy, APageBuiltWithAnotherStartupScriptGetsThatScriptsHash) {
  // mkdtemp writes the final name over the X characters, so it needs a string it can modify.
  std::string templ = (fs::temp_directory_path() / "pemra-csp-XXXXXX").string();
  const fs::path dir = ::mkdtemp(templ.data());
  fs::create_directories(dir / "dist");
  // The script with a src is not the start-up script; the inline one's digest is the published
  // example value.
  std::ofstream(dir / "dist" / "index.html")
      << "<!doctype html><html><head><script type=\"module\" src=\"/assets/index.js\"></script>"
         "<script>alert('Hello, world.');</script></head><body></body></html>";
  const fs::path generated = dir / "assets.cpp";
  // The quotes keep paths with spaces together as single arguments for the shell.
  const std::string command = std::string("'") + PEMRA_EMBED_ASSETS_PATH + "' '" +
                              (dir / "dist").string() + "' '" + generated.string() + "' >/dev/null";
  const int rc = std::system(command.c_str());
  // Read before the folder is removed, and the folder is removed before the first ASSERT, which
  // would leave the test and skip the clean-up.
  const std::string source = read_text(generated);
  fs::remove_all(dir);
  ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << command;

  const std::string hash = "'sha256-qznLcsROx4GACP2dm0UCKCzCG+HiZ1guq6ZZDob/Tng='";
  std::smatch recorded;
  // Searches the generated source as plain text, without compiling it.
  ASSERT_TRUE(std::regex_search(source, recorded, std::regex("'sha256-[A-Za-z0-9+/=]+'")));
  EXPECT_EQ(recorded.str(), hash);
  // The recorded hash must reach script-src unchanged, between the two fixed sources.
  EXPECT_EQ(directives(make_app_config(recorded.str()).csp)["script-src"],
            "'self' " + hash + " 'wasm-unsafe-eval'");
}

}  // namespace
}  // namespace pemra
