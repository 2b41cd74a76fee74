// Work split over the machine's cores: decoding a screenshot is one long stream, but scaling and
// PNG encoding fall apart into bands that do not depend on each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace pemra::image {

// Calls `work(i)` for every i below `count`, on up to one thread per core (the calling thread
// among them), handing out the indices in order; returns once all calls have. The first exception
// a call throws is rethrown here, after the others have returned; the indices not yet handed out
// are then skipped.
void parallel_for(std::size_t count, const std::function<void(std::size_t)>& work);

// A new buffer of `size` bytes, each of its pages written once by all cores together: the first
// write to a page costs a fault, which the one thread that fills a buffer would otherwise pay for
// every page alone (for 96 MiB about 115 ms on this machine's virtual cores, 45 ms shared out).
std::unique_ptr<std::uint8_t[]> touched_buffer(std::size_t size);

}  // namespace pemra::image
