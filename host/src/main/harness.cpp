#include "main/harness.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "main/harness_input.h"
#include "main/json_depth.h"
#include "main/kept_buffers.h"
#include "main/log.h"
#include "main/wipe.h"
#include "main/worker_pool.h"
#include "sqlite/utf8.h"

namespace pemra::harness {
namespace {

void put_u32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

bool write_all(int fd, const Bytes& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The head and then the body in one write where the pipe takes them: the reader then wakes once
// for the whole frame, not once for its head and again for its body.
bool write_all(int fd, const Bytes& head, const Bytes& body) {
  std::size_t done = 0;
  const std::size_t total = head.size() + body.size();
  while (done < total) {
    iovec parts[2];
    int count = 0;
    if (done < head.size()) {
      parts[count++] = {const_cast<std::uint8_t*>(head.data()) + done, head.size() - done};
    }
    const std::size_t in_body = done > head.size() ? done - head.size() : 0;
    if (in_body < body.size()) {
      parts[count++] = {const_cast<std::uint8_t*>(body.data()) + in_body, body.size() - in_body};
    }
    const ssize_t n = ::writev(fd, parts, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A frame up to its body: the outer length, the head's length and the head.
Bytes frame_head(const Json& head, std::size_t body_size) {
  const std::string text = head.dump();
  Bytes out;
  out.reserve(8 + text.size());
  put_u32(out, static_cast<std::uint32_t>(4 + text.size() + body_size));
  put_u32(out, static_cast<std::uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

// The head of a reply with a body, written as text: the same bytes as the JSON object's dump,
// without building the object for each select's reply.
Bytes body_frame_head(std::uint64_t id, std::string_view kind, std::size_t body_size) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, "{\"id\":%llu,\"kind\":\"%.*s\"}",
                              static_cast<unsigned long long>(id), static_cast<int>(kind.size()),
                              kind.data());
  Bytes out;
  out.reserve(8 + static_cast<std::size_t>(n));
  put_u32(out, static_cast<std::uint32_t>(4 + n + body_size));
  put_u32(out, static_cast<std::uint32_t>(n));
  out.insert(out.end(), text, text + n);
  return out;
}

}  // namespace

Bytes encode_frame(const Json& head, const Bytes& body) {
  Bytes out = frame_head(head, body.size());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::optional<Frame> decode_payload(std::span<const std::uint8_t> payload, std::string* error) {
  if (payload.size() < 4) {
    *error = "frame shorter than its head length";
    return std::nullopt;
  }
  const std::uint32_t head_size = get_u32(payload.data());
  if (head_size > payload.size() - 4) {
    *error = "frame head longer than the frame";
    return std::nullopt;
  }
  Frame frame;
  frame.head = Json::parse(payload.begin() + 4, payload.begin() + 4 + head_size, nullptr, false);
  if (frame.head.is_discarded() || !frame.head.is_object()) {
    *error = "frame head is not a JSON object";
    return std::nullopt;
  }
  frame.body.assign(payload.begin() + 4 + head_size, payload.end());
  return frame;
}

Invoke invoke_from_frame(Frame frame) {
  Invoke inv;
  Json& h = frame.head;
  inv.cmd = h.value("cmd", std::string());
  if (auto it = h.find("args"); it != h.end() && !it->is_null()) inv.args = std::move(*it);
  if (auto it = h.find("headers"); it != h.end() && it->is_object()) {
    for (const auto& [name, value] : it->items()) {
      std::string lower = name;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (!nested_within(value))
        throw std::invalid_argument("command " + inv.cmd + ": header " + name +
                                    " is nested too deeply");
      inv.headers[lower] = value.is_string() ? value.get<std::string>() : value.dump();
    }
  }
  inv.body = std::move(frame.body);
  inv.webview_label = h.value("label", std::string(kMainLabel));
  inv.origin = h.value("origin", std::string(kAppOrigin));
  if (auto it = h.find("pageLoad"); it != h.end() && it->is_number_unsigned()) {
    inv.page_load = it->get<std::uint64_t>();
  }
  return inv;
}

Bytes encode_reply(std::uint64_t id, const Reply& reply) {
  switch (reply.kind) {
    case Reply::Kind::Json:
      return encode_frame({{"id", id}, {"kind", "json"}, {"value", reply.value}}, {});
    case Reply::Kind::Bytes:
      return encode_frame({{"id", id}, {"kind", "bytes"}}, reply.data);
    case Reply::Kind::Rows:
      return encode_frame({{"id", id}, {"kind", "rows"}}, reply.data);
    case Reply::Kind::Error:
      break;
  }
  return encode_frame({{"id", id}, {"kind", "error"}, {"message", reply.message}}, {});
}

int serve(Router& router, int in_fd, int out_fd) {
  // Shared with the replies still on their way (an HTTP answer may come after the input ended).
  struct Output {
    std::mutex mutex;
    int fd;
  };
  auto output = std::make_shared<Output>();
  output->fd = out_fd;
  auto send = [output](const Bytes& frame) {
    std::lock_guard lock(output->mutex);
    if (!write_all(output->fd, frame))
      log::error(log::kHostTarget, "harness: cannot write a reply");
  };
  // A reply with bytes goes out as its head and then its body as it stands: a frame built whole
  // copied the body into fresh memory first, which for a large select cost more than the pipe.
  auto send_reply = [output, send](std::uint64_t id, const Reply& reply) {
    const bool with_body = reply.kind == Reply::Kind::Bytes || reply.kind == Reply::Kind::Rows;
    if (!with_body) return send(encode_reply(id, reply));
    const Bytes head =
        body_frame_head(id, reply.kind == Reply::Kind::Bytes ? "bytes" : "rows", reply.data.size());
    std::lock_guard lock(output->mutex);
    if (!write_all(output->fd, head, reply.data))
      log::error(log::kHostTarget, "harness: cannot write a reply");
  };
  // Whichever thread reads the input next says here that it ended (or was malformed), or what
  // escaped the reading, which then leaves serve as it would have from a reader of its own.
  struct Reading {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    int code = 0;
    std::exception_ptr failure;
  } reading;
  auto finish = [&reading](int code, std::exception_ptr failure = nullptr) {
    std::lock_guard lock(reading.mutex);
    reading.done = true;
    reading.code = code;
    reading.failure = std::move(failure);
    reading.ended.notify_all();
  };
  // One thread at a time reads requests. For a command it hands the reading on to an idle worker
  // and runs the command itself, where the request's bytes already are: posting the command
  // instead woke a second thread (often on another core) between the request and its answer.
  // The next request is read meanwhile, so no command waits for another; with every worker busy
  // the reader posts the command and goes on reading, as a reader of its own would.
  std::function<void()> read_on;
  // One more worker than cores: one of them is usually the reader.
  WorkerPool pool(std::max(1u, std::thread::hardware_concurrency()) + 1);
  // Commands that waited without a worker go on on these; unset again before the pool goes.
  router.set_executor([&pool](std::function<void()> job) { pool.post(std::move(job)); });
  struct Unset {
    Router& router;
    ~Unset() { router.set_executor(nullptr); }
  } unset{router};
  router.begin_page_load();  // the first page
  RequestReader input(in_fd);
  // Reads requests until one is to run on this thread, the reading handed on to an idle worker
  // (that command is the answer), or until the input ends or is malformed (then none).
  const auto read_until_handed_on = [&]() -> std::function<void()> {
    for (;;) {
      std::span<const std::uint8_t> payload;
      const RequestReader::Next next = input.next(&payload);
      if (next == RequestReader::Next::End) {
        finish(0);
        return {};
      }
      if (next == RequestReader::Next::Cut) {
        log::error(log::kHostTarget, "harness: input ended inside a frame");
        finish(1);
        return {};
      }
      std::string error;
      auto frame = decode_payload(payload, &error);
      input.done();
      if (!frame) {
        log::error(log::kHostTarget, "harness: " + error);
        finish(1);
        return {};
      }
      const auto id_field = frame->head.find("id");
      const std::uint64_t id = id_field != frame->head.end() && id_field->is_number_unsigned()
                                   ? id_field->get<std::uint64_t>()
                                   : 0;
      if (frame->head.contains("control")) {
        const Json& field = frame->head["control"];
        const std::string control =
            field.is_string() ? field.get<std::string>() : field.type_name();
        if (control == "reload") {
          // Waits for nothing: the page that sent earlier commands is gone, as after a real reload.
          send(encode_reply(id, Reply::json(router.page_loaded())));
        } else {
          send(encode_reply(id, Reply::error("unknown control: " + control)));
        }
        continue;
      }
      Invoke inv;
      try {
        inv = invoke_from_frame(std::move(*frame));
      } catch (const std::exception& e) {
        send(encode_reply(id, Reply::error(sqlite::to_valid_utf8(e.what()))));
        continue;
      }
      if (inv.page_load == 0) inv.page_load = router.current_page_load();
      // With no request behind it yet, a short read is answered here before the reading goes on:
      // handing the reading to a sleeping worker first cost more than such a read takes. A read
      // that is not short is given up soon and goes the ordinary way.
      if (!input.holds_more() && router.answers_now(inv.cmd)) {
        if (auto reply = router.dispatch_now(inv)) {
          send_reply(id, *reply);
          kept_buffers::give(std::move(reply->data));
          wipe(inv.body);
          continue;
        }
      }
      auto run = [&router, send_reply, id, inv = std::move(inv)]() mutable {
        router.dispatch_async(inv, [send_reply, id](Reply reply) {
          send_reply(id, reply);
          kept_buffers::give(std::move(reply.data));
        });
        wipe(inv.body);
      };
      std::function<void()> next_reader = [&read_on] { read_on(); };
      if (pool.post_to_idle(next_reader)) return std::function<void()>(std::move(run));
      pool.post(std::move(run));
    }
  };
  read_on = [&]() {
    std::function<void()> here;
    try {
      here = read_until_handed_on();
    } catch (...) {
      return finish(1, std::current_exception());
    }
    if (here) here();
  };
  pool.post([&read_on] { read_on(); });
  std::unique_lock lock(reading.mutex);
  reading.ended.wait(lock, [&reading] { return reading.done; });
  if (reading.failure) std::rethrow_exception(reading.failure);
  return reading.code;  // the pool finishes the commands in flight before it is destroyed
}

}  // namespace pemra::harness
