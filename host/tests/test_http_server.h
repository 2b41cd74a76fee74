// A small HTTP/1.1 server on 127.0.0.1 with a random port, for the HTTP client's tests: it records
// every request it receives and answers by path. One connection per request (Connection: close).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pemra::testing {

// One request as it arrived: the target is kept undecoded, and a repeated header keeps only its
// last value.
struct SeenRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // lower-case names
  std::string body;
};

class TestHttpServer {
 public:
  // Answers a request with the whole response text; an empty text leaves the request unanswered.
  using Handler = std::function<std::string(const SeenRequest&)>;

  // The port in addr stays 0, so the system picks a free one and getsockname reads it back.
  // Listening starts before the thread does, so a client may connect as soon as the constructor
  // returns.
  explicit TestHttpServer(Handler handler) : handler_(std::move(handler)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(fd_, 16);
    thread_ = std::thread([this] { loop(); });
  }
  // Shutting the listening socket down makes a blocked accept fail, which ends the loop and lets
  // join return. Held connections are closed after that, when the thread can no longer add to
  // them.
  ~TestHttpServer() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
    std::lock_guard lock(mutex_);
    for (int c : held_) ::close(c);
  }

  int port() const { return port_; }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Returns a copy, since the server thread may append while the caller reads.
  std::vector<SeenRequest> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

  // Each line in extra_headers must bring its own CRLF, because the blank line that ends the head
  // follows directly.
  static std::string response(int status, const std::string& reason, const std::string& body,
                              const std::string& extra_headers = "") {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
           extra_headers + "\r\n" + body;
  }

 private:
  // Connections are served one after another on this thread, so a slow handler delays the next
  // client.
  void loop() {
    while (!stopping_) {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) break;
      serve(c);
    }
  }

  void serve(int c) {
    std::string data;
    char buf[65536];
    std::size_t head_end = std::string::npos;
    // The head may arrive in several reads, and the last one may already hold the start of the
    // body.
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t n = ::read(c, buf, sizeof buf);
      // A client that leaves before its head is complete is dropped and not recorded.
      if (n <= 0) return (void)::close(c);
      data.append(buf, static_cast<std::size_t>(n));
    }
    SeenRequest r;
    const std::string head = data.substr(0, head_end);
    std::size_t at = head.find("\r\n");
    const std::string line = head.substr(0, at);
    r.method = line.substr(0, line.find(' '));
    // The target lies between the first and the last space: "GET /a HTTP/1.1" gives "/a".
    r.target = line.substr(line.find(' ') + 1, line.rfind(' ') - line.find(' ') - 1);
    // Here at points to the CRLF before the next header, so at + 2 is where that header starts;
    // the last header has no CRLF after it and runs to the end of head.
    while (at != std::string::npos && at < head.size()) {
      const std::size_t next = head.find("\r\n", at + 2);
      const std::string h =
          head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
      const auto colon = h.find(':');
      if (colon != std::string::npos) {
        std::string name = h.substr(0, colon);
        for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::string value = h.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        r.headers[name] = value;
      }
      at = next;
    }
    // Without a Content-Length the body is just what came along with the head.
    std::size_t length = 0;
    if (auto it = r.headers.find("content-length"); it != r.headers.end())
      length = std::stoul(it->second);
    r.body = data.substr(head_end + 4);
    while (r.body.size() < length) {
      const ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0) break;
      r.body.append(buf, static_cast<std::size_t>(n));
    }
    {
      // Recorded before the answer goes out, so a client that has its reply finds the request in
      // seen(). The lock is released before the handler runs, so the handler may call seen()
      // itself.
      std::lock_guard lock(mutex_);
      seen_.push_back(r);
    }
    const std::string answer = handler_(r);
    if (answer.empty()) {
      std::lock_guard lock(mutex_);
      held_.push_back(c);  // never answered; closed when the server stops
      return;
    }
    std::size_t sent = 0;
    // send may take only part of the data. MSG_NOSIGNAL makes a vanished client an error here
    // instead of a SIGPIPE that would end the test program.
    while (sent < answer.size()) {
      const ssize_t n = ::send(c, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::close(c);
  }

  Handler handler_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<SeenRequest> seen_;
  std::vector<int> held_;
};

}  // namespace pemra::testing
