// Large byte buffers kept mapped from one command to the next.
//
// The first write to a fresh page of memory costs a fault, and on this kind of machine that
// outweighs the copy itself: writing 5 MiB into freshly mapped memory took 25-85 ms, into memory
// already mapped 0.1-0.4 ms. malloc maps a buffer that large afresh, or takes it from the arena of
// whichever worker thread asks, so a large body or reply met fresh pages most of the time. The
// buffers of large bodies and replies come from here instead and return here when done with: a
// few, up to a limit, for whichever thread asks next.
#pragma once

#include <cstddef>

#include "main/command.h"

namespace pemra::kept_buffers {

// Smaller buffers are left to malloc, which keeps them mapped anyway.
inline constexpr std::size_t kKeptFrom = std::size_t{256} << 10;
// The capacity kept at most, all buffers together, and the most buffers kept.
inline constexpr std::size_t kKeptBytes = std::size_t{32} << 20;
inline constexpr std::size_t kKeptCount = 4;

// A buffer of `size` zero bytes: a kept one when one holds that much, else a new one.
Bytes take(std::size_t size);

// An empty buffer with room for at least `capacity` bytes, for a writer that grows it as it goes:
// a kept one when one holds that much, else a new one (whose pages are touched only as written).
Bytes room(std::size_t capacity);

// Done with `buffer`: kept for a later `take` if it is large and there is room (its bytes
// overwritten first, so that nothing a command read or wrote lingers in a kept buffer), else freed.
// A buffer that held a secret is wiped by its owner before, kept or not.
void give(Bytes&& buffer);

// The capacity kept now (for the tests).
std::size_t kept_bytes();

}  // namespace pemra::kept_buffers
