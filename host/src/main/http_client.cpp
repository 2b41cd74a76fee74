/*
 * Sends HTTP requests through libcurl on one client thread and hands back the head and then the
 * body, a chunk per read. Public calls post jobs to a queue; the thread runs them, drives the
 * multi handle and calls the callbacks, so transfer state needs no lock of its own. A transfer is
 * created, sent, then read until a chunk carries the end or an error. Redirects are followed here,
 * not by libcurl, so that every hop passes the URL scope check. Body bytes wait in a limited
 * buffer, and a slow reader pauses the transfer.
 */
#include "main/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "main/http_url.h"
#include "sqlite/utf8.h"

namespace pemra {

// The views point at string literals, so they stay valid for the whole run. A status not in the
// table gives an empty view.
std::string_view canonical_reason(long status) {
  static const std::map<long, std::string_view> reasons = {{100, "Continue"},
                                                           {101, "Switching Protocols"},
                                                           {103, "Early Hints"},
                                                           {200, "OK"},
                                                           {201, "Created"},
                                                           {202, "Accepted"},
                                                           {203, "Non-Authoritative Information"},
                                                           {204, "No Content"},
                                                           {205, "Reset Content"},
                                                           {206, "Partial Content"},
                                                           {300, "Multiple Choices"},
                                                           {301, "Moved Permanently"},
                                                           {302, "Found"},
                                                           {303, "See Other"},
                                                           {304, "Not Modified"},
                                                           {307, "Temporary Redirect"},
                                                           {308, "Permanent Redirect"},
                                                           {400, "Bad Request"},
                                                           {401, "Unauthorized"},
                                                           {402, "Payment Required"},
                                                           {403, "Forbidden"},
                                                           {404, "Not Found"},
                                                           {405, "Method Not Allowed"},
                                                           {406, "Not Acceptable"},
                                                           {408, "Request Timeout"},
                                                           {409, "Conflict"},
                                                           {410, "Gone"},
                                                           {411, "Length Required"},
                                                           {412, "Precondition Failed"},
                                                           {413, "Payload Too Large"},
                                                           {414, "URI Too Long"},
                                                           {415, "Unsupported Media Type"},
                                                           {416, "Range Not Satisfiable"},
                                                           {422, "Unprocessable Entity"},
                                                           {425, "Too Early"},
                                                           {426, "Upgrade Required"},
                                                           {428, "Precondition Required"},
                                                           {429, "Too Many Requests"},
                                                           {431, "Request Header Fields Too Large"},
                                                           {500, "Internal Server Error"},
                                                           {501, "Not Implemented"},
                                                           {502, "Bad Gateway"},
                                                           {503, "Service Unavailable"},
                                                           {504, "Gateway Timeout"},
                                                           {505, "HTTP Version Not Supported"}};
  const auto it = reasons.find(status);
  return it == reasons.end() ? std::string_view() : it->second;
}

namespace {

// Also a marker: fail() compares its text with this one to tell a cancellation from a failure.
constexpr const char* kCancelled = "Request cancelled";

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char from 0x80 up can be.
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The end also loses CR and LF, because libcurl hands over header lines with their line ending.
std::string trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return std::string(s);
}

// Header bytes as text the JSON writer accepts: UTF-8 as it is, anything else as Latin-1.
std::string header_text(std::string bytes) {
  // Example for the other branch: the single byte 0xE9 is not valid UTF-8 and becomes 0xC3 0xA9,
  // the two-byte form of U+00E9.
  if (sqlite::is_valid_utf8(bytes)) return bytes;
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xc0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3f));
    }
  }
  return out;
}

// The hosts that never go through a proxy: the environment's list (read as libcurl reads it,
// which setting the list by hand would override) and the local machine.
std::string no_proxy_list() {
  const char* env = std::getenv("no_proxy");
  if (env == nullptr || *env == '\0') env = std::getenv("NO_PROXY");
  std::string list = env != nullptr ? env : "";
  // A lone "*" turns the proxy off for all hosts. It is returned as it stands, since libcurl gives
  // it that meaning only when it is the whole list.
  if (trim(list) == "*") return "*";
  if (!trim(list).empty()) list += ",";
  return list + "127.0.0.1,localhost,::1";
}

// Other 3xx statuses, such as 300 and 304, go to the caller as ordinary responses.
bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// `name` must be given in lower case: only the list's side is lowered before the comparison.
bool has_header(const HeaderList& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return lower(h.first) == name; });
}

}  // namespace

// One request with all its redirect hops. Once sent, it is changed by jobs and libcurl callbacks
// on the client thread. libcurl holds raw pointers into it (the error buffer, the request body,
// the callback data), so it must outlive its easy handle; the destructor releases that handle
// first.
class HttpTransfer {
 public:
  // Waiting lasts until the final head is in, across redirects. Failed means that no head came; a
  // failure after the head leaves the phase at Headed and sets body_error instead. Cancelled can
  // follow any of the others.
  enum class Phase { Waiting, Headed, Cancelled, Failed };

  HttpRequest request;
  HttpUrl url;  // the request's URL as checked; the handle the hop is sent with
  HttpClient::HeadCallback on_head;
  Phase phase = Phase::Waiting;
  int hops = 0;

  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  char error_buffer[CURL_ERROR_SIZE] = {0};

  // The head being received; `redirecting` once it turned out to be a redirect to follow.
  HttpResponseHead head;
  bool redirecting = false;

  // Bytes before `offset` were handed out already; the unread part runs from there to the end.
  // Moving the offset saves an erase for each chunk.
  Bytes buffer;
  std::size_t offset = 0;
  bool paused = false;
  bool body_done = false;
  std::optional<std::string> body_error;
  // The one read that is waiting, empty when there is none. It is cleared before it is called, so
  // each read gets one answer.
  HttpClient::ChunkCallback reader;

  std::size_t buffered() const { return buffer.size() - offset; }

  // The handle goes before the header list, because libcurl keeps a pointer to the list and does
  // not copy it. Calling this again does nothing.
  void release_easy() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    easy = nullptr;
    if (header_list != nullptr) curl_slist_free_all(header_list);
    header_list = nullptr;
  }
  ~HttpTransfer() { release_easy(); }
};

struct HttpClient::Impl {
  UrlScope scope;
  Options options;
  std::string no_proxy = no_proxy_list();
  CURLM* multi = nullptr;
  CURLSH* share = nullptr;
  std::thread thread;
  // Guards `jobs` and `stopping`, which other threads touch too. The multi handle, `active` and
  // the transfers are used without it, on the client thread.
  std::mutex mutex;
  std::deque<std::function<void()>> jobs;
  bool stopping = false;
  // Transfers with a handle in the multi handle.
  std::map<CURL*, std::shared_ptr<HttpTransfer>> active;

  // The handles and the thread are made with the first request, so a run without one never opens
  // libcurl (`curl_library.cpp`).
  std::once_flag started;

  void start() {
    // The multi and share handles must exist before the thread starts, as run() uses them at once.
    // call_once also makes a second caller wait until they do.
    std::call_once(started, [this] {
      multi = curl_multi_init();
      share = curl_share_init();
      // Every handle lives on the one client thread: the share needs no locks.
      curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
      curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
      thread = std::thread([this] { run(); });
    });
  }

  void post(std::function<void()> job) {
    start();
    {
      std::lock_guard lock(mutex);
      jobs.push_back(std::move(job));
    }
    // Ends the poll in run() early. A wake-up that arrives before the poll begins is kept by
    // libcurl and makes that poll return at once, so the job does not sit out the timeout.
    curl_multi_wakeup(multi);
  }

  void run() {
    for (;;) {
      std::deque<std::function<void()>> now;
      {
        std::lock_guard lock(mutex);
        // Jobs still queued at this point are not run; the destructor drops them after the join.
        if (stopping) break;
        // The jobs are taken out in one swap and run without the lock. A callback may call send,
        // read or cancel, which lock this mutex again in post() and would otherwise deadlock.
        now.swap(jobs);
      }
      for (auto& job : now) job();
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        // The handle and result are passed as values, since the message itself is no longer valid
        // once finish() removes the handle from the multi handle.
        if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result);
      }
      curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Shutting down: nothing more will arrive for the transfers still running.
    for (auto& [easy, t] : active) {
      // A handle must leave the multi handle before it is cleaned up. The callback run by fail()
      // cannot disturb this loop: a cancel from there is merely queued.
      curl_multi_remove_handle(multi, easy);
      t->release_easy();
      fail(*t, kCancelled);
    }
    active.clear();
  }

  // Before the head, the text goes to the head callback. After it, the text is kept as the body's
  // error, and the first outcome stands: a body already complete is not turned into a failed one.
  // Bytes received before a failure can still be read; the error comes after them.
  static void fail(HttpTransfer& t, const std::string& text) {
    if (t.phase == HttpTransfer::Phase::Waiting) {
      t.phase = text == kCancelled ? HttpTransfer::Phase::Cancelled : HttpTransfer::Phase::Failed;
      // Moved out and cleared before the call, so the head callback cannot run a second time.
      auto cb = std::move(t.on_head);
      t.on_head = nullptr;
      if (cb) cb(text);
      return;
    }
    if (!t.body_done) {
      t.body_done = true;
      t.body_error = text;
    }
    if (text == kCancelled) t.phase = HttpTransfer::Phase::Cancelled;
    deliver(t);
  }

  // Hands the waiting reader what there is: a chunk, the end, or the failure.
  static void deliver(HttpTransfer& t) {
    if (!t.reader) return;
    BodyChunk chunk;
    // Checked first, so a cancellation wins over buffered bytes and over a body that had already
    // ended.
    if (t.phase == HttpTransfer::Phase::Cancelled) {
      chunk.error = kCancelled;
    } else if (t.buffered() > 0 || !t.body_done) {
      return;  // bytes are handed out by take_chunk; or the reader keeps waiting
    } else if (t.body_error) {
      chunk.error = t.body_error;
    } else {
      chunk.end = true;
    }
    auto cb = std::move(t.reader);
    t.reader = nullptr;
    cb(std::move(chunk));
  }

  // Answers the waiting reader with at most chunk_size bytes, or lets deliver() decide when there
  // are none. Both a new read and newly arrived data come through here, so whichever is second
  // completes the pair.
  void take_chunk(HttpTransfer& t) {
    if (!t.reader || t.buffered() == 0 || t.phase == HttpTransfer::Phase::Cancelled)
      return deliver(t);
    const std::size_t n = std::min(options.chunk_size, t.buffered());
    BodyChunk chunk;
    chunk.data.assign(t.buffer.begin() + static_cast<std::ptrdiff_t>(t.offset),
                      t.buffer.begin() + static_cast<std::ptrdiff_t>(t.offset + n));
    t.offset += n;
    if (t.offset == t.buffer.size()) {
      t.buffer.clear();
      t.offset = 0;
      // The whole body is in: this chunk is its last, and no read has to come for the end.
      chunk.end = t.body_done && !t.body_error;
    } else if (t.offset > t.buffer.size() / 2) {
      // Dropping the used part only past the halfway mark moves fewer bytes than it frees. With
      // chunks of 4 and 10 bytes held, the first read leaves offset 4 and moves nothing; the
      // second reaches 8, erases those 8 and leaves 2 at the front.
      t.buffer.erase(t.buffer.begin(), t.buffer.begin() + static_cast<std::ptrdiff_t>(t.offset));
      t.offset = 0;
    }
    auto cb = std::move(t.reader);
    t.reader = nullptr;
    cb(std::move(chunk));
    // Resuming at half the limit, not just below it, keeps a transfer from pausing and resuming
    // for every chunk.
    if (t.paused && t.easy != nullptr && t.buffered() < options.buffer_limit / 2) {
      // Cleared before the call, because libcurl may hand over the held bytes from inside
      // curl_easy_pause, and on_write may then pause again.
      t.paused = false;
      curl_easy_pause(t.easy, CURLPAUSE_CONT);
    }
  }

  // Called by libcurl once per header line. A status line starts a head, the blank line closes it,
  // and lines between are collected. Returning anything but the full length would make libcurl
  // abort the transfer.
  static size_t on_header(char* data, size_t size, size_t n, void* user) {
    auto& t = *static_cast<HttpTransfer*>(user);
    const size_t len = size * n;
    if (t.phase != HttpTransfer::Phase::Waiting || t.redirecting) return len;  // trailers, redirect
    const std::string_view line(data, len);
    if (line.substr(0, 5) == "HTTP/") {
      // An interim head may have come first: with a 103 and then a 200, the headers of the 103 are
      // dropped here.
      t.head.headers.clear();
      const auto sp1 = line.find(' ');
      const auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
      // The reason is what follows the second space: "HTTP/1.1 404 Not Found" gives "Not Found".
      // An HTTP/2 response carries no reason, so the text stays empty and is filled from the table
      // at the end of the head.
      t.head.status_text =
          sp2 == std::string_view::npos ? "" : header_text(trim(line.substr(sp2 + 1)));
      return len;
    }
    if (line == "\r\n" || line == "\n") {
      long status = 0;
      curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
      // A proxy's answer to CONNECT (kept out of this callback; no status of the server's yet) or
      // an interim head: the final head is still to come.
      if (status == 0 || (status >= 100 && status < 200 && status != 101)) return len;
      t.head.status = status;
      if (t.head.status_text.empty()) t.head.status_text = std::string(canonical_reason(status));
      // With no redirections allowed, or without a Location header, the 3xx response itself goes
      // to the caller with its body.
      if (is_redirect(status) && t.request.max_redirections > 0 &&
          has_header(t.head.headers, "location")) {
        t.redirecting = true;  // followed when this hop ends
        return len;
      }
      char* url = nullptr;
      curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &url);
      t.head.url = url != nullptr ? url : t.request.url;
      // Set before the callback runs; from here on_write keeps the body, and later header lines
      // are ignored as trailers.
      t.phase = HttpTransfer::Phase::Headed;
      auto cb = std::move(t.on_head);
      t.on_head = nullptr;
      if (cb) cb(t.head);
      return len;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0) {
      // Names are stored in lower case, which follow() relies on when it looks for "location".
      // Repeated headers stay separate entries in the order received.
      t.head.headers.emplace_back(header_text(lower(std::string(line.substr(0, colon)))),
                                  header_text(trim(line.substr(colon + 1))));
    }
    return len;
  }

  static size_t on_write(char* data, size_t size, size_t n, void* user) {
    auto& t = *static_cast<HttpTransfer*>(user);
    const size_t len = size * n;
    if (t.redirecting) return len;  // the body of a redirect is not wanted
    if (t.phase != HttpTransfer::Phase::Headed) return len;
    auto* impl = static_cast<Impl*>(nullptr);
    // The callback's own pointer is the transfer, so the client's state comes from the private
    // pointer that start_hop() set.
    curl_easy_getinfo(t.easy, CURLINFO_PRIVATE, &impl);
    // Tested before the append, so the buffer can pass the limit by one piece: at one byte below
    // it, a whole piece still goes in. Pausing takes none of the current bytes.
    if (t.buffered() >= impl->options.buffer_limit) {
      t.paused = true;
      return CURL_WRITEFUNC_PAUSE;  // the bytes come again once the reader catches up
    }
    t.buffer.insert(t.buffer.end(), data, data + len);
    impl->take_chunk(t);
    return len;
  }

  // Attaches a handle for the transfer's current request.
  std::optional<std::string> start_hop(const std::shared_ptr<HttpTransfer>& tp) {
    HttpTransfer& t = *tp;
    // Clears what the previous hop left, so its headers cannot mix with the new response.
    t.release_easy();
    t.head = HttpResponseHead();
    t.redirecting = false;
    CURL* e = curl_easy_init();
    if (e == nullptr) return "cannot create an HTTP transfer";
    t.easy = e;
    const HttpRequest& r = t.request;
    // The URL is passed as the handle that was checked, not as text, so nothing parses it a second
    // time. libcurl uses the handle in place, and the transfer owns it.
    curl_easy_setopt(e, CURLOPT_CURLU, t.url.curl.get());
    curl_easy_setopt(e, CURLOPT_PRIVATE, this);
    // Keeps libcurl from using signals, for instance for timeouts, which is needed when it runs
    // outside the main thread.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error_buffer);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::on_write);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_SHARE, share);
    curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");  // the cookie engine, in memory
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // libcurl must not follow redirects itself: the next URL would skip the scope check and the
    // header removal in follow().
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(e, CURLOPT_NOPROXY, no_proxy.c_str());
    // The page sees the server's head only, never the proxy's answer to CONNECT.
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (!options.ca_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options.ca_file.c_str());
    if (r.connect_timeout_ms > 0)
      curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, r.connect_timeout_ms);
    if (!has_header(r.headers, "accept-encoding")) curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");

    if (r.method == "GET") {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (r.method == "HEAD") {
      // Beyond naming the method, this tells libcurl not to wait for a body, which a HEAD response
      // does not have.
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
      static const char empty[] = "";
      const bool with_length =
          r.body || r.method == "POST" || r.method == "PUT" || r.method == "PATCH";
      // POST, PUT and PATCH send a length of 0 when there is no body. Another method without a
      // body, such as DELETE, sends no length.
      if (with_length) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(r.body ? r.body->size() : 0));
        // libcurl reads the body from this memory without copying it, so the request must stay
        // unchanged while the handle lives. The pointer is non-null even for no bytes, since with
        // a null one libcurl would ask a read callback for the data.
        curl_easy_setopt(
            e, CURLOPT_POSTFIELDS,
            r.body && !r.body->empty() ? reinterpret_cast<const char*>(r.body->data()) : empty);
      }
      // Replaces just the method's name; how the body is sent was settled by the options above.
      if (r.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    }

    for (const auto& [name, value] : r.headers) {
      std::string line = name;
      // libcurl's notation: "X-A;" sends the header with an empty value, while "X-A:" with nothing
      // after it would remove the header. The removals below use that second form.
      line += value.empty() ? ";" : ": ";
      line += value;
      t.header_list = curl_slist_append(t.header_list, line.c_str());
    }
    // libcurl's own additions that a browser would not send.
    if (!has_header(r.headers, "expect"))
      t.header_list = curl_slist_append(t.header_list, "Expect:");
    if (r.body && !has_header(r.headers, "content-type")) {
      t.header_list = curl_slist_append(t.header_list, "Content-Type:");
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.header_list);

    if (curl_multi_add_handle(multi, e) != CURLM_OK) {
      t.release_easy();
      return "cannot start the HTTP transfer";
    }
    // The map's shared pointer keeps the transfer alive while libcurl holds raw pointers to it,
    // even if the caller drops its own.
    active[e] = tp;
    return std::nullopt;
  }

  void finish(CURL* easy, CURLcode result) {
    const auto it = active.find(easy);
    if (it == active.end()) return;
    // Taken before the erase, which may drop the last other reference to the transfer.
    std::shared_ptr<HttpTransfer> tp = it->second;
    active.erase(it);
    curl_multi_remove_handle(multi, easy);
    HttpTransfer& t = *tp;

    if (result == CURLE_OK && t.redirecting) {
      // The old handle goes before follow() changes the request, because it still points at the
      // request's body and URL handle.
      t.release_easy();
      if (auto err = follow(t)) return fail(t, *err);
      if (auto err = start_hop(tp)) return fail(t, *err);
      return;
    }
    std::string text;
    long connect_code = 0;
    curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connect_code);
    // The connect code is 0 when no proxy tunnel was tried. A proxy answering 407, for example,
    // gives "proxy refused the connection: 407" in place of libcurl's general text.
    if (result != CURLE_OK && connect_code != 0 && (connect_code < 200 || connect_code > 299)) {
      text = "proxy refused the connection: " + std::to_string(connect_code);
    } else if (result != CURLE_OK) {
      // The buffer has the more specific message, but libcurl does not fill it for every error.
      text = t.error_buffer[0] != '\0' ? t.error_buffer : curl_easy_strerror(result);
    }
    if (t.phase == HttpTransfer::Phase::Waiting && result == CURLE_OK) {
      // A response without a blank line after its head (HTTP/0.9 and the like).
      text = "malformed HTTP response";
    }
    t.release_easy();
    // Bytes may still be buffered at this point. deliver() then holds back the end, and
    // take_chunk() reports it with the last chunk.
    if (!text.empty()) return fail(t, text);
    t.body_done = true;
    deliver(t);
  }

  // Turns the transfer's request into the next hop's, or says why it may not go on.
  std::optional<std::string> follow(HttpTransfer& t) {
    const auto location = std::find_if(t.head.headers.begin(), t.head.headers.end(),
                                       [](const auto& h) { return h.first == "location"; });
    if (location == t.head.headers.end() || location->second.empty())
      return "redirect without a usable location";
    // Counted before the comparison: with a maximum of 2, two redirects are followed and the third
    // fails.
    if (++t.hops > t.request.max_redirections) return "too many redirects";
    // The current URL is passed along with the Location value, which may be relative to it.
    auto next = check_redirect_url(scope, t.url, location->second);
    if (auto* err = std::get_if<std::string>(&next)) return "redirect refused: " + *err;
    HttpUrl hop = std::move(std::get<HttpUrl>(next));
    const ParsedUrl& from = t.url.parsed;
    const ParsedUrl& to = hop.parsed;
    HttpRequest& r = t.request;
    const long status = t.head.status;
    // A POST becomes a GET on 301 and 302; on 303 everything but GET and HEAD does. So a PUT stays
    // a PUT after a 302 but turns into a GET after a 303, and 307 and 308 keep both method and
    // body.
    if (((status == 301 || status == 302) && r.method == "POST") ||
        (status == 303 && r.method != "GET" && r.method != "HEAD")) {
      r.method = "GET";
      r.body.reset();
      // These headers describe the body that was just dropped.
      std::erase_if(r.headers, [](const auto& h) {
        const std::string n = lower(h.first);
        return n == "content-type" || n == "content-length" || n == "content-encoding" ||
               n == "content-language" || n == "content-location";
      });
    }
    const bool same_origin =
        from.scheme == to.scheme && from.host == to.host && from.port == to.port;
    // Credentials meant for one origin must not reach another. A change of scheme on the same host
    // counts as well, as from http to https.
    if (!same_origin) {
      std::erase_if(r.headers, [](const auto& h) {
        const std::string n = lower(h.first);
        return n == "authorization" || n == "cookie" || n == "proxy-authorization";
      });
    }
    r.url = to.normalized();
    // Comes last, because `from` and `to` refer into the two objects that this move changes.
    t.url = std::move(hop);
    return std::nullopt;
  }
};

HttpClient::HttpClient(UrlScope scope) : HttpClient(std::move(scope), Options()) {}

HttpClient::HttpClient(UrlScope scope, Options options) : impl_(std::make_unique<Impl>()) {
  impl_->scope = std::move(scope);
  impl_->options = options;
}

HttpClient::~HttpClient() {
  // Without a first request there is no thread and there are no handles, so nothing needs closing.
  if (!impl_->thread.joinable()) return;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  curl_multi_wakeup(impl_->multi);
  // The join comes before any cleanup: run() still uses the multi handle and releases the running
  // transfers on its way out. The share goes last, since libcurl refuses to free one that handles
  // still use.
  impl_->thread.join();
  impl_->jobs.clear();  // the process is ending: nobody waits for these answers any more
  curl_multi_cleanup(impl_->multi);
  curl_share_cleanup(impl_->share);
}

// Checks the URL on the caller's thread and sends nothing. A refusal is returned as text, so a
// transfer that exists has passed the scope check.
std::variant<std::shared_ptr<HttpTransfer>, std::string> HttpClient::create(HttpRequest request) {
  auto url = check_http_url(impl_->scope, request.url);
  if (auto* err = std::get_if<std::string>(&url)) return std::move(*err);
  auto t = std::make_shared<HttpTransfer>();
  t->url = std::move(std::get<HttpUrl>(url));
  // The text is rewritten from the checked URL, so that it and the handle name the same address.
  request.url = t->url.parsed.normalized();
  t->request = std::move(request);
  return t;
}

void HttpClient::send(const std::shared_ptr<HttpTransfer>& transfer, HeadCallback on_head) {
  impl_->post([impl = impl_.get(), t = transfer, cb = std::move(on_head)]() mutable {
    // A set on_head means a send is under way; any phase but Waiting means it is over. A transfer
    // cancelled before it was sent ends here too, and never reaches the network.
    if (t->phase != HttpTransfer::Phase::Waiting || t->on_head) {
      cb(std::string(t->phase == HttpTransfer::Phase::Cancelled ? kCancelled
                                                                : "the request was sent already"));
      return;
    }
    t->on_head = std::move(cb);
    if (auto err = impl->start_hop(t)) Impl::fail(*t, *err);
  });
}

void HttpClient::read(const std::shared_ptr<HttpTransfer>& transfer, ChunkCallback on_chunk) {
  impl_->post([impl = impl_.get(), t = transfer, cb = std::move(on_chunk)]() mutable {
    // After a failure without a head there is no body to read, and the failure's own text went to
    // the head callback.
    if (t->phase == HttpTransfer::Phase::Waiting || t->phase == HttpTransfer::Phase::Failed) {
      cb(BodyChunk{{}, false, std::string("the response has not arrived")});
      return;
    }
    // A second read is refused, not queued, and the first keeps waiting undisturbed.
    if (t->reader) {
      cb(BodyChunk{{}, false, std::string("a read of this body is already waiting")});
      return;
    }
    t->reader = std::move(cb);
    impl->take_chunk(*t);
  });
}

// Works in any phase. It runs as a job, outside libcurl's callbacks, where removing a handle is
// not allowed.
void HttpClient::cancel(const std::shared_ptr<HttpTransfer>& transfer) {
  impl_->post([impl = impl_.get(), t = transfer] {
    if (t->easy != nullptr) {
      curl_multi_remove_handle(impl->multi, t->easy);
      // Erased while `easy` still holds the key, which release_easy() sets to null.
      impl->active.erase(t->easy);
      t->release_easy();
    }
    t->buffer.clear();
    t->offset = 0;
    // Answers whoever is waiting, for the head or for a chunk. If nobody is, the phase remembers
    // the cancellation for a later send or read.
    Impl::fail(*t, kCancelled);
  });
}

}  // namespace pemra
