/*
 * Drives the HTTP plugin against a local server that picks its answer by path, and checks the URL
 * rules on their own. A request takes three steps: "fetch" checks the configuration and gives a
 * request id, "fetch_send" performs it and gives the response head with a body id, and
 * "fetch_read_body" is repeated until a chunk ends in the flag 1. The fixture's fetch, send and
 * read_all wrap these steps and pass the ids along. The server records the requests it gets, so
 * the tests can prove what went over the wire, or that nothing did.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <future>

#include "main/http_url.h"
#include "main/plugins/http.h"
#include "test_http_server.h"

namespace pemra {
namespace {

using testing::SeenRequest;
using testing::TestHttpServer;

// The period 251 does not divide the power-of-two chunk sizes: the byte at 65536 is 25, not 0. A
// chunk that is lost, doubled or out of order therefore changes the text.
std::string body_of(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
  return s;
}

// A header list as the page sends it: [[name, value], ...].
Json pairs(std::initializer_list<std::pair<const char*, const char*>> list) {
  Json out = Json::array();
  for (const auto& [k, v] : list) out.push_back(Json::array({k, v}));
  return out;
}

// Chooses the response by the request's path alone, whatever its method, so a GET and a POST to
// one path get the same answer.
std::string answer(const SeenRequest& r) {
  const std::string& t = r.target;
  if (t == "/hello") return TestHttpServer::response(200, "OK", "hello", "X-Test: yes\r\n");
  if (t == "/bytes") return TestHttpServer::response(200, "OK", body_of(1 << 20));
  if (t == "/empty") return TestHttpServer::response(204, "No Content", "");
  if (t == "/unchanged") return TestHttpServer::response(304, "Not Modified", "");
  if (t == "/see-other")
    return TestHttpServer::response(303, "See Other", "moved", "Location: /hello\r\n");
  // Names under .invalid are reserved and never resolve, so even a redirect followed by mistake
  // would reach no real host.
  if (t == "/away")
    return TestHttpServer::response(302, "Found", "", "Location: http://elsewhere.invalid/x\r\n");
  // Points back at itself, so only the limit on the number of redirects can end it.
  if (t == "/loop")
    return TestHttpServer::response(307, "Temporary Redirect", "", "Location: /loop\r\n");
  if (t == "/set-cookie")
    return TestHttpServer::response(200, "OK", "", "Set-Cookie: session=abc; Path=/\r\n");
  if (t == "/latin1") {
    // Bytes real servers send: Latin-1 in a value and in a name, next to proper UTF-8.
    return TestHttpServer::response(200, "Gr\xfc\xdf Gott", "ok",
                                    "X-Name: caf\xe9\r\nX-Caf\xe9: 1\r\nX-Utf8: caf\xc3\xa9\r\n");
  }
  // An empty answer leaves the request waiting, which the cancel test relies on to catch it in
  // flight.
  if (t == "/hang") return "";
  return TestHttpServer::response(404, "Not Found", "");
}

class HttpPluginTest : public ::testing::Test {
 protected:
  // The server comes up first because the scope is made from its origin, port included. Only URLs
  // of this server are admitted, which the tests of refusals depend on.
  HttpPluginTest()
      : server_(answer),
        // Small chunks and buffer, so that a 1 MiB body pauses and resumes its transfer.
        plugin_(
            make_http_plugin(UrlScope({server_.origin() + "/**"}, {}), {64 * 1024, 128 * 1024})) {}

  Reply call(const std::string& command, Json args) {
    Invoke inv;
    inv.cmd = "plugin:http|" + command;
    inv.args = std::move(args);
    return plugin_->call(command, inv);
  }
  std::future<Reply> call_later(const std::string& command, Json args) {
    // Shared with the callback, which may run after this function has returned.
    auto promise = std::make_shared<std::promise<Reply>>();
    Invoke inv;
    inv.cmd = "plugin:http|" + command;
    inv.args = std::move(args);
    plugin_->call_async(command, inv, [promise](Reply r) { promise->set_value(std::move(r)); });
    // It does not matter if the reply is already there: the future then holds it at once.
    return promise->get_future();
  }
  Json config(const std::string& url, Json extra = Json::object()) {
    // The defaults describe a plain GET without a body. Keys in `extra` replace them, as a
    // "method" of "POST" does, and keys not listed here, such as "proxy", are added.
    Json c = {{"method", "GET"}, {"url", url}, {"headers", Json::array()}, {"data", nullptr}};
    c.update(extra);
    return {{"clientConfig", c}};
  }
  // Gives the request id only. Nothing is sent until that id is passed to send().
  std::uint32_t fetch(const std::string& path, Json extra = Json::object()) {
    const Reply r = call("fetch", config(server_.origin() + path, std::move(extra)));
    EXPECT_TRUE(r.ok()) << r.message;
    return r.value.get<std::uint32_t>();
  }
  // Gives the response head. Its "rid" is a new id for the body, not the request's id.
  Json send(std::uint32_t rid) {
    const Reply r = call("fetch_send", {{"rid", rid}});
    EXPECT_TRUE(r.ok()) << r.message;
    return r.value;
  }
  // Reads the whole body; every chunk must end in the flag 0 but the last, whose flag 1 comes
  // after the body's last bytes or alone. `reads`: the reads it took.
  std::string read_all(std::uint32_t body_rid, int* reads = nullptr) {
    std::string out;
    for (int n = 1;; ++n) {
      const Reply r = call("fetch_read_body", {{"rid", body_rid}});
      EXPECT_EQ(r.kind, Reply::Kind::Bytes) << r.message;
      // A failed or empty read ends the loop with what has been gathered, so a wrong answer fails
      // the caller's comparison rather than looping forever. `reads` is then left untouched.
      if (!r.ok() || r.data.empty()) return out;
      EXPECT_LE(r.data.back(), 1);
      // Leaves out the flag: "hello" in a single read comes as six bytes, its five letters and a
      // 1.
      out.append(r.data.begin(), r.data.end() - 1);
      if (r.data.back() == 1) {
        if (reads) *reads = n;
        return out;
      }
    }
  }

  // Declared before the plugin, so it is constructed first and is still running when the plugin is
  // destroyed.
  TestHttpServer server_;
  std::unique_ptr<Plugin> plugin_;
};

TEST_F(HttpPluginTest, GetCarriesItsHeadersAndNoBody) {
  const auto rid = fetch(
      "/hello",
      {{"headers", pairs({{"Authorization", "Bearer t"}, {"X-Client-Version", "desktop/1.0.5"}})}});
  const Json head = send(rid);
  EXPECT_EQ(head["status"], 200);
  EXPECT_EQ(head["statusText"], "OK");
  EXPECT_EQ(head["url"], server_.origin() + "/hello");
  const Json& headers = head["headers"];
  // The server sent "X-Test"; header names reach the page in lower case.
  EXPECT_NE(std::find(headers.begin(), headers.end(), Json::array({"x-test", "yes"})),
            headers.end())
      << headers;
  EXPECT_NE(head["rid"], rid);
  EXPECT_EQ(read_all(head["rid"]), "hello");

  const auto seen = server_.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].headers.at("authorization"), "Bearer t");
  EXPECT_EQ(seen[0].headers.at("x-client-version"), "desktop/1.0.5");
  // A GET without data must not announce a body, not even one of length zero.
  EXPECT_EQ(seen[0].headers.count("content-length"), 0u);
  EXPECT_EQ(seen[0].body, "");
  // The request id is spent once the response arrived.
  EXPECT_FALSE(call("fetch_send", {{"rid", rid}}).ok());
}

TEST_F(HttpPluginTest, BodyBytesArriveExactlyWithoutAnInventedContentType) {
  Json data = Json::array();
  // Zero, 255 and a CR LF pair are the bytes that a detour through text would be likely to cut off
  // or change.
  for (int b : {0, 1, 255, 0, 13, 10}) data.push_back(b);
  send(fetch("/hello", {{"method", "put"}, {"data", data}}));
  send(fetch("/hello", {{"method", "POST"},
                        {"data", data},
                        {"headers", pairs({{"Content-Type", "application/cbor"}})}}));
  // No data at all: a POST still has to state a length of zero, which is checked on the third
  // request below.
  send(fetch("/hello", {{"method", "POST"}}));
  const auto seen = server_.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "PUT");
  // The length 6 is given because the literal contains zero bytes, at which it would otherwise
  // end.
  EXPECT_EQ(seen[0].body, std::string("\x00\x01\xff\x00\r\n", 6));
  // libcurl can add headers of its own to a request with a body, such as a form content type.
  // Neither of these two may reach the server unasked.
  EXPECT_EQ(seen[0].headers.count("content-type"), 0u);
  EXPECT_EQ(seen[0].headers.count("expect"), 0u);
  EXPECT_EQ(seen[1].headers.at("content-type"), "application/cbor");
  EXPECT_EQ(seen[2].headers.at("content-length"), "0");
}

TEST_F(HttpPluginTest, ARawBodyWithItsConfigInAHeaderArrivesExactly) {
  const auto raw = [&](const std::string& config, Bytes body) {
    Invoke inv;
    inv.cmd = "plugin:http|fetch";
    inv.headers["client-config"] = config;
    inv.body = std::move(body);
    return plugin_->call("fetch", inv);
  };
  // Goes unescaped into the encoded text below. It has no percent sign, so decoding leaves it as
  // it is.
  const std::string url = server_.origin() + "/hello";
  // As the page sends it: encodeURIComponent of the JSON text.
  const std::string post = "%7B%22method%22%3A%22post%22%2C%22url%22%3A%22" + url +
                           "%22%2C%22headers%22%3A%5B%5B%22Content-Type%22%2C%22application%2Fcbor"
                           "%22%5D%5D%7D";
  const std::string big = body_of(3 << 20);
  // The three bodies are one with awkward bytes, one of 3 MiB and an empty one. The empty one must
  // still go out as a POST with a length of zero.
  for (const Bytes& body : {Bytes{0, 1, 255, 0, 13, 10}, Bytes(big.begin(), big.end()), Bytes{}}) {
    const Reply r = raw(post, body);
    ASSERT_TRUE(r.ok()) << r.message;
    send(r.value.get<std::uint32_t>());
  }
  const auto seen = server_.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].method, "POST");
  EXPECT_EQ(seen[0].body, std::string("\x00\x01\xff\x00\r\n", 6));
  EXPECT_EQ(seen[0].headers.at("content-type"), "application/cbor");
  EXPECT_TRUE(seen[1].body == big);
  EXPECT_EQ(seen[2].headers.at("content-length"), "0");

  const std::string get = "{\"method\":\"GET\",\"url\":\"" + url + "\"}";
  // The other rows are a broken percent escape, JSON that is not an object, data given both in the
  // configuration and as the body, and a configuration without a URL.
  for (const auto& [config, body] : std::initializer_list<std::pair<std::string, Bytes>>{
           {get, {1}},  // a GET with a body
           {"%7B%zz", {1}},
           {"[1]", {1}},
           {"{\"method\":\"POST\",\"url\":\"" + url + "\",\"data\":[1]}", {1}},
           {"{\"method\":\"POST\"}", {1}},
       }) {
    const Reply r = raw(config, body);
    EXPECT_FALSE(r.ok()) << config;
    EXPECT_FALSE(r.message.empty());
  }
  // Still the three good requests: none of the refused ones got as far as the server.
  EXPECT_EQ(server_.seen().size(), 3u);
}

TEST_F(HttpPluginTest, LargeBodyIsReadInChunksToItsEnd) {
  const Json head = send(fetch("/bytes"));
  const std::uint32_t body = head["rid"];
  int reads = 0;
  const std::string got = read_all(body, &reads);
  EXPECT_EQ(got.size(), 1u << 20);
  EXPECT_TRUE(got == body_of(1 << 20));
  // 1 MiB divided by 64 KiB is 16, so fewer reads would mean that a chunk went over its limit.
  EXPECT_GE(reads, 16);  // never more than 64 KiB at a time
  // After the end the body is gone.
  const Reply again = call("fetch_read_body", {{"rid", body}});
  EXPECT_FALSE(again.ok());
  EXPECT_NE(again.message.find("unknown"), std::string::npos);
}

TEST_F(HttpPluginTest, SmallBodyAlreadyInComesWithItsEndInOneRead) {
  const Json head = send(fetch("/hello"));
  const std::uint32_t body = head["rid"];
  int reads = 0;
  EXPECT_EQ(read_all(body, &reads), "hello");
  // The end flag came along with the text. Had the end been reported by itself, this would be 2.
  EXPECT_EQ(reads, 1);
  EXPECT_FALSE(call("fetch_read_body", {{"rid", body}}).ok());  // over: an unknown id
}

TEST_F(HttpPluginTest, BadRequestsFailBeforeAnyTraffic) {
  const std::string o = server_.origin();
  const Json cases[] = {
      config("http://127.0.0.2:" + std::to_string(server_.port()) + "/hello"),  // outside the scope
      config("https://" + o.substr(7) + "/hello"),                              // wrong scheme
      config("not a url"),
      config(o + "/hello", {{"headers", pairs({{"Bad Name", "x"}})}}),
      config(o + "/hello", {{"headers", pairs({{"X-Injected", "a\r\nHost: evil"}})}}),
      config(o + "/hello", {{"headers", Json::array({Json::array({"X-Only-Name"})})}}),
      config(o + "/hello", {{"data", {1, 2}}}),  // a GET with a body
      config(o + "/hello", {{"method", "POST"}, {"data", {1, 256}}}),
      config(o + "/hello", {{"method", "GE T"}}),
      config(o + "/hello", {{"proxy", {{"all", "http://proxy"}}}}),
      Json::object(),
      {{"clientConfig", {{"method", "GET"}}}},
  };
  for (const auto& c : cases) {
    const Reply r = call("fetch", c);
    EXPECT_FALSE(r.ok()) << c.dump();
    EXPECT_FALSE(r.message.empty());
  }
  // The refused configurations caused no request at all, not even to the server inside the scope.
  EXPECT_TRUE(server_.seen().empty());
}

TEST_F(HttpPluginTest, RedirectsAreFollowedOnlyInsideTheScope) {
  // 303 turns a POST into a GET without its body; the answer names the final URL.
  const Json head = send(fetch("/see-other", {{"method", "POST"}, {"data", {1, 2, 3}}}));
  EXPECT_EQ(head["status"], 200);
  EXPECT_EQ(head["url"], server_.origin() + "/hello");
  EXPECT_EQ(read_all(head["rid"]), "hello");
  auto seen = server_.seen();
  // Two requests came from one send: the POST and the GET that followed its redirect.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].method, "GET");
  EXPECT_EQ(seen[1].body, "");

  // The inner fetch succeeds, because "/away" itself is inside the scope. The refusal can only
  // come from the send, once the server has named the next location.
  const Reply away = call("fetch_send", {{"rid", fetch("/away")}});
  EXPECT_FALSE(away.ok());
  EXPECT_NE(away.message.find("redirect refused"), std::string::npos) << away.message;
  const Reply loop = call("fetch_send", {{"rid", fetch("/loop")}});
  EXPECT_EQ(loop.message, "too many redirects");
  // Without following, the redirect itself is the answer.
  EXPECT_EQ(send(fetch("/away", {{"maxRedirections", 0}}))["status"], 302);
}

TEST_F(HttpPluginTest, HeadersThatAreNotUtf8ArriveAsLatin1Text) {
  const Json head = send(fetch("/latin1"));
  EXPECT_EQ(head["status"], 200);
  // The single bytes FC and DF are not valid UTF-8 here, so each becomes the Unicode character of
  // the same number.
  EXPECT_EQ(head["statusText"], "Gr\u00fc\u00df Gott");
  const Json& headers = head["headers"];
  // The last pair was sent as proper UTF-8, and its bytes C3 A9 must stay one é. Read as Latin-1
  // they would turn into two characters.
  for (const Json& pair : {Json::array({"x-name", "caf\u00e9"}), Json::array({"x-caf\u00e9", "1"}),
                           Json::array({"x-utf8", "caf\u00e9"})}) {
    EXPECT_NE(std::find(headers.begin(), headers.end(), pair), headers.end()) << headers;
  }
  // dump() throws on a string that is not valid UTF-8, so one unconverted header would make the
  // whole reply impossible to write.
  EXPECT_NO_THROW(static_cast<void>(head.dump()));  // what the reply writer does with it
  EXPECT_EQ(read_all(head["rid"]), "ok");
}

// URLs that two parsers may read as different hosts. Each is refused before any connection, and
// as a redirect's location too. "H" stands for the test server's host and port.
TEST(HttpUrls, AmbiguousUrlsAreRefusedBeforeAnyConnectionAndAsRedirectTargets) {
  const std::vector<std::string> table = {
      "http://user@H/hello",
      "http://user:secret@H/hello",
      "http://@H/hello",
      "http://evil.example%2f@H/hello",
      "http://a@b@H/hello",
      "http://evil.example@H@H/hello",
      "//user@H/hello",  // relative to the redirect's URL
      "http://H/he\x01llo",
      "http://H/hel\tlo",
      "http://H/hello\x7f",
      "http://H/hel lo",
      "http://H\\@evil.example/hello",
      "http://H/caf\xc3\xa9",
  };
  // Filled only after the server has started, since the URLs need its port. The server's callback
  // holds a reference to this list, so it must be declared before the server and be complete
  // before the first request.
  std::vector<std::string> urls;
  TestHttpServer server([&urls](const SeenRequest& r) {
    const std::string prefix = "/redirect/";
    if (r.target.rfind(prefix, 0) == 0) {
      // The number after "/redirect/" is the index of the URL to send back as the location:
      // "/redirect/2" answers with urls[2].
      const std::size_t n = std::stoul(r.target.substr(prefix.size()));
      return TestHttpServer::response(302, "Found", "", "Location: " + urls.at(n) + "\r\n");
    }
    return TestHttpServer::response(200, "OK", "hello");
  });
  const std::string host = server.origin().substr(7);
  for (std::string url : table) {
    // Replaces every "H", since one row has two of them. The search goes on behind the inserted
    // host, so inserted text is not examined again.
    for (auto at = url.find('H'); at != std::string::npos; at = url.find('H', at + host.size()))
      url.replace(at, 1, host);
    urls.push_back(url);
  }
  auto plugin = make_http_plugin(UrlScope({server.origin() + "/**"}, {}));
  const auto call = [&](const char* command, Json args) {
    Invoke inv;
    inv.cmd = std::string("plugin:http|") + command;
    inv.args = std::move(args);
    return plugin->call(command, inv);
  };
  const auto fetch = [&](const std::string& url) {
    return call("fetch", {{"clientConfig", {{"method", "GET"}, {"url", url}}}});
  };
  for (std::size_t n = 0; n < urls.size(); ++n) {
    // The row that starts with "//" has no scheme of its own, so it makes sense only as a
    // redirect's location and is not fetched directly.
    if (urls[n].rfind("http:", 0) == 0) {
      const Reply direct = fetch(urls[n]);
      EXPECT_FALSE(direct.ok()) << urls[n];
      EXPECT_NE(direct.message.find("invalid URL"), std::string::npos) << direct.message;
    }
    // This first URL is a good one, so the fetch must succeed, and only the location it leads to
    // is at fault.
    const Reply rid = fetch(server.origin() + "/redirect/" + std::to_string(n));
    ASSERT_TRUE(rid.ok()) << rid.message;
    const Reply sent = call("fetch_send", {{"rid", rid.value}});
    EXPECT_FALSE(sent.ok()) << urls[n];
    // Finding the text at position 0 means that the message begins with it, so the reason given is
    // the URL's form and not the scope.
    EXPECT_EQ(sent.message.rfind("redirect refused: invalid URL", 0), 0u) << sent.message;
  }
  const auto seen = server.seen();
  EXPECT_EQ(seen.size(), urls.size());  // the redirects, and nothing after them
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](const SeenRequest& r) {
    return r.target.rfind("/redirect/", 0) == 0;
  }));
}

// The request goes out on the URL the scope checked: where libcurl would read the host apart
// (it turns "127.1" into 127.0.0.1), the URL is refused rather than sent.
TEST(HttpUrls, UrlsLibcurlReadsDifferentlyAreRefused) {
  // Admits any host on this port, so the scope cannot be what refuses the URLs below.
  const UrlScope any_host({"http://*:9000/**"}, {});
  for (const char* url :
       {"http://127.1:9000/", "http://0x7f.0.0.1:9000/", "http://2130706433:9000/"}) {
    const auto checked = check_http_url(any_host, url);
    // The result holds either an error text or the checked URL.
    ASSERT_TRUE(std::holds_alternative<std::string>(checked)) << url;
    EXPECT_NE(std::get<std::string>(checked).find("reads it differently"), std::string::npos)
        << std::get<std::string>(checked);
  }
  // Capital letters and dot segments are no such difference: they are normalised, "/a/../b" to
  // "/b", and the URL is accepted.
  const auto fine = check_http_url(any_host, "HTTP://Bucket.Example:9000/a/../b?q");
  ASSERT_TRUE(std::holds_alternative<HttpUrl>(fine));
  EXPECT_EQ(std::get<HttpUrl>(fine).parsed.normalized(), "http://bucket.example:9000/b?q");
}

TEST_F(HttpPluginTest, CancelBeforeSendSendsNothingAndCancelInFlightFailsTheSend) {
  const auto rid = fetch("/hello");
  // Cancelling uses up the id, so the send after it fails without any traffic.
  EXPECT_TRUE(call("fetch_cancel", {{"rid", rid}}).ok());
  EXPECT_FALSE(call("fetch_send", {{"rid", rid}}).ok());
  EXPECT_TRUE(server_.seen().empty());

  const auto hanging = fetch("/hang");
  // Sent without blocking, because this thread has to do the cancelling. The loop after it waits
  // until the server has seen the request, so that the cancel meets one already under way.
  auto sending = call_later("fetch_send", {{"rid", hanging}});
  while (server_.seen().empty()) std::this_thread::yield();
  // Other commands go on while the request waits.
  EXPECT_EQ(send(fetch("/hello"))["status"], 200);
  EXPECT_TRUE(call("fetch_cancel", {{"rid", hanging}}).ok());
  // The waiting send is answered with an error when its request is cancelled, so get() returns and
  // does not hang.
  const Reply r = sending.get();
  EXPECT_EQ(r.message, "Request cancelled");

  // A body dropped unread, then read: an unknown id.
  const std::uint32_t body = send(fetch("/bytes"))["rid"];
  EXPECT_TRUE(call("fetch_cancel_body", {{"rid", body}}).ok());
  EXPECT_FALSE(call("fetch_read_body", {{"rid", body}}).ok());
}

// The page never reads these bodies, so the host keeps nothing of them once the head is answered.
TEST_F(HttpPluginTest, ResponsesWithoutABodyKeepNothingAfterTheHead) {
  // HTTP gives responses with status 204 and 304 no body.
  for (const auto& [path, status] : {std::pair{"/empty", 204}, std::pair{"/unchanged", 304}}) {
    const Json head = send(fetch(path));
    EXPECT_EQ(head["status"], status);
    // The head still names a body id, yet reading it gives the same error as an id that never
    // existed.
    const std::uint32_t body = head["rid"];
    EXPECT_EQ(call("fetch_read_body", {{"rid", body}}).message,
              "unknown response body id " + std::to_string(body));
  }
}

TEST_F(HttpPluginTest, UnknownOrMalformedResourceIdsAreErrors) {
  for (const char* command :
       {"fetch_send", "fetch_read_body", "fetch_cancel", "fetch_cancel_body"}) {
    // In turn an id that was not given out, a negative one, a string in place of a number, and no
    // id at all.
    for (const Json& args :
         {Json{{"rid", 4242}}, Json{{"rid", -1}}, Json{{"rid", "1"}}, Json::object()}) {
      const Reply r = call(command, args);
      EXPECT_FALSE(r.ok()) << command << " " << args.dump();
      EXPECT_FALSE(r.message.empty());
    }
  }
}

TEST_F(HttpPluginTest, CookiesAreSharedBetweenRequests) {
  send(fetch("/set-cookie"));
  send(fetch("/hello"));
  const auto seen = server_.seen();
  ASSERT_EQ(seen.size(), 2u);
  // Only the name and value go back to the server; the Path attribute stays on the client's side.
  // Two separate fetches therefore share one cookie store.
  EXPECT_EQ(seen[1].headers.at("cookie"), "session=abc");
}

TEST_F(HttpPluginTest, ConnectionFailureIsAnErrorOfTheSend) {
  // A port with nothing listening: the scope admits it, the connection is refused.
  auto closed = std::make_unique<TestHttpServer>(answer);
  // Copied before the server is destroyed, so that the URL can still be built once nothing listens
  // there.
  const std::string origin = closed->origin();
  closed.reset();
  // The fixture's plugin admits only its own server, so this address needs a plugin with a scope
  // of its own.
  auto plugin = make_http_plugin(UrlScope({origin + "/**"}, {}));
  Invoke inv;
  inv.cmd = "plugin:http|fetch";
  inv.args = config(origin + "/hello");
  // Succeeds although nobody listens, because "fetch" makes no connection. The failure belongs to
  // the send.
  const Reply rid = plugin->call("fetch", inv);
  ASSERT_TRUE(rid.ok());
  inv.args = {{"rid", rid.value}};
  const Reply r = plugin->call("fetch_send", inv);
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(r.message.empty());
}

TEST_F(HttpPluginTest, LibcurlIsOpenedByTheFirstRequestOnly) {
  const auto open = [] {
    // RTLD_NOLOAD gives a handle only if the library is already loaded and never loads it. A
    // handle obtained this way counts as a reference, so it has to be closed again.
    void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
  };
  // A test before this one in the same process may have opened it.
  if (open()) GTEST_SKIP() << "libcurl was open before this test";
  // Creating and destroying a plugin, like the one the fixture already holds, must not load the
  // library.
  make_http_plugin(UrlScope({server_.origin() + "/**"}, {})).reset();
  EXPECT_FALSE(open());
  send(fetch("/hello"));
  EXPECT_TRUE(open());
}

}  // namespace
}  // namespace pemra
