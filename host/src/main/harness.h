// The headless harness: the host's router without a window, spoken to over a pair of byte streams
// (the harness process's stdin and stdout). It carries exactly what the web-view bridge carries.
//
// Every message is a frame: a 4-byte little-endian length N, then N bytes of payload. A payload is
// a 4-byte little-endian length M, M bytes of UTF-8 JSON (the head), and the remaining N - 4 - M
// bytes (the body).
//   request head: {"id": n, "cmd": "...", "args": {...}, "headers": {...}, "label": "main",
//                  "origin": "pemra://localhost", "pageLoad": n}; body: the raw request body
//   control head: {"id": n, "control": "reload"}  (a new page load: drops page-owned state; the
//                  reply's value is the new load's number)
// The harness starts with page load 1. "pageLoad" names the load a command comes from; a command
// without it belongs to the load current when its frame is read.
//   reply head:   {"id": n, "kind": "json", "value": ...} | {"id": n, "kind": "bytes"} (body: the
//                  bytes) | {"id": n, "kind": "rows"} (body: a select's rows, as in sql_tx/row.h)
//                  | {"id": n, "kind": "error", "message": "..."}
// Replies may come in any order; the id pairs them with their request.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "main/command.h"
#include "main/router.h"

namespace pemra::harness {

struct Frame {
  Json head;
  Bytes body;
};

Bytes encode_frame(const Json& head, const Bytes& body);
// Decodes one payload (the bytes after the outer length); an error text on a malformed payload.
std::optional<Frame> decode_payload(std::span<const std::uint8_t> payload, std::string* error);

// Builds the invocation that a request head and body describe; the arguments are moved, never
// copied (a copy recurses once per level of nesting, before the router measured it). Throws on a
// head whose fields have the wrong types.
Invoke invoke_from_frame(Frame frame);
// The reply head and body for one reply.
Bytes encode_reply(std::uint64_t id, const Reply& reply);

// Reads frames from `in_fd` until end of input, answers each through `router` on worker threads,
// writes the replies to `out_fd`. Returns the process exit code. The worker that read a command
// answers it, the reading handed on to an idle worker first (with none idle, the command is
// posted and the reader reads on).
int serve(Router& router, int in_fd, int out_fd);

}  // namespace pemra::harness
