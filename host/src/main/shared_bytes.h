// The names the host and its web-process module (src/page_extension/) share for moving large
// command bodies and replies through memory files rather than the command scheme's stream.
//
// A reply: the host writes the bytes into a memory file and sends it to the page under a random
// token (kReplyMessage, parameters "(st)": token and size, the file in the message's file list);
// once the module answers "held", the command's answer is the token, with kReplyContentType (the
// reply's own type in its "kind" parameter). The page takes the bytes once by that token, and
// the module then tells the host it has read the file and closed it (kTakenMessage, parameters
// "(s)": the token), so that the host may write the file again (shared_reply_files.h).
// A body: the module writes the page's bytes into a memory file and sends it to the host
// (kBodyMessage, the same parameters); the host answers "held" and the page sends the command with
// the token in kBodyHeader and no body.
// The reply ring (reply_ring.h): for each new document the module asks the host for the ring
// (kRingMessage, no parameters) and is answered kRingMessage with "(tt)", the generation and the
// size, and the file, which it maps read-only. The page then tells the host, with each command,
// the generation and the last region it has taken, and the host may answer rows with where in the
// ring it wrote them.
#pragma once

#include <cstddef>
#include <string_view>

namespace pemra::shared_bytes {

inline constexpr std::string_view kReplyMessage = "pemra-shared-reply";
inline constexpr std::string_view kBodyMessage = "pemra-shared-body";
inline constexpr std::string_view kTakenMessage = "pemra-shared-taken";
inline constexpr std::string_view kRingMessage = "pemra-reply-ring";
// The page's object (window.__pemraShared), present only where the module runs.
inline constexpr std::string_view kPageObject = "__pemraShared";
// A request header: the page can take shared replies (lower case as the host compares it).
inline constexpr std::string_view kAcceptHeader = "pemra-shared-reply";
// A request header: the command's body is the shared body held under this token.
inline constexpr std::string_view kBodyHeader = "pemra-shared-body";
inline constexpr std::string_view kReplyContentType = "application/vnd.pemra.shared";
// Smaller bytes take the stream: below this a memory file costs more than it saves.
inline constexpr std::size_t kSharedFrom = std::size_t{256} << 10;

}  // namespace pemra::shared_bytes
