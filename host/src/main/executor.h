// How a piece of the host hands work to worker threads. Only the standard library, so that the
// database layer below the router names the same type.
#pragma once

#include <functional>

namespace pemra {

// Runs a job on a worker thread.
using Executor = std::function<void(std::function<void()>)>;

}  // namespace pemra
