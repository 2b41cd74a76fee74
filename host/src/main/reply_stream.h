// The stream a command scheme answer is read from by WebKit.
//
// WebKit reads a custom scheme's response stream 8 KiB at a time and sends each piece to the web
// process as one IPC message. A message body past about 4 KiB goes out of line, through a shared
// memory mapping made and dropped for that one message on both sides; fresh mappings cost far more
// than the copy (each page is faulted in anew), so a large reply crawled along at 10-20 MiB/s.
// This stream hands out at most kReplyPieceBytes per read, which keeps every piece inline, and
// answers an asynchronous read at once from memory (no worker thread per piece, as GInputStream's
// default would use for a stream that is not pollable).
#pragma once

#include <gio/gio.h>

#include <cstddef>

#include "main/command.h"

namespace pemra {

// Below the IPC's inline limit (4096 bytes) with room for the message's own header.
inline constexpr std::size_t kReplyPieceBytes = 4000;

// A new stream over `data` (owned by the stream); the caller owns the reference.
GInputStream* reply_stream_new(Bytes data);

}  // namespace pemra
