// HTTP transfers over libcurl, all driven by one background thread: a request is started, its
// response head is handed to a callback when it arrives, and its body is buffered (up to a limit,
// then the transfer pauses) until it is read chunk by chunk. Redirects are followed here, hop by
// hop, and every hop's URL must pass the same scope as the first request (`check_http_url`).
// Proxies come from the environment as libcurl reads them (`https_proxy`, `http_proxy`,
// `ALL_PROXY`, `no_proxy`); the local machine is always reached directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "main/command.h"
#include "main/url_scope.h"

namespace pemra {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;  // checked against the client's scope by `create`
  HeaderList headers;
  std::optional<Bytes> body;
  int max_redirections = 20;    // 0: a redirect is answered as it is
  long connect_timeout_ms = 0;  // 0: libcurl's default
};

struct HttpResponseHead {
  long status = 0;
  std::string status_text;
  std::string url;  // after redirects
  // Names in lower case, in the order received. Names, values and the status text that are not
  // UTF-8 are read as Latin-1 (each byte one code point), as browsers expose them.
  HeaderList headers;
};

class HttpTransfer;

// One body chunk, or a failure. `end` marks the last chunk: its data, if any, is the rest of a
// body that had already arrived in full when it was read; else the end comes alone.
struct BodyChunk {
  Bytes data;
  bool end = false;
  std::optional<std::string> error;
};

class HttpClient {
 public:
  struct Options {
    std::size_t chunk_size = 512 * 1024;         // largest chunk handed to one read
    std::size_t buffer_limit = 8 * 1024 * 1024;  // a transfer pauses while this much waits unread
    // Certificates trusted instead of the system's (tests only); empty: the system's.
    std::string ca_file;
  };
  using HeadCallback = std::function<void(std::variant<HttpResponseHead, std::string>)>;
  using ChunkCallback = std::function<void(BodyChunk)>;

  explicit HttpClient(UrlScope scope);
  HttpClient(UrlScope scope, Options options);
  ~HttpClient();  // aborts every transfer; waiting heads and reads get "Request cancelled"
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // A transfer that sends nothing until `send`; the error text when the URL is not allowed.
  std::variant<std::shared_ptr<HttpTransfer>, std::string> create(HttpRequest request);
  // Starts the request. `on_head` is called once, from the client's thread: with the final
  // response's head, or with the error text (refused redirect, connection failure, cancel).
  void send(const std::shared_ptr<HttpTransfer>& transfer, HeadCallback on_head);
  // The next chunk of the body (only after the head arrived). A second read while one waits fails.
  void read(const std::shared_ptr<HttpTransfer>& transfer, ChunkCallback on_chunk);
  // Aborts the transfer; a waiting head or read fails with "Request cancelled". Idempotent.
  void cancel(const std::shared_ptr<HttpTransfer>& transfer);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The reason phrase of a status (HTTP/2 carries none): "Forbidden" for 403, "" when unknown.
std::string_view canonical_reason(long status);

}  // namespace pemra
