// Overwrites memory that held a secret (a password) before it goes back to the allocator, in a way
// the compiler may not drop as a dead store.
#pragma once

#include <string.h>

#include <cstddef>

#include "main/command.h"

namespace pemra {

inline void wipe(void* data, std::size_t size) {
  if (size != 0) ::explicit_bzero(data, size);
}

inline void wipe(Bytes& bytes) {
  wipe(bytes.data(), bytes.size());
}

}  // namespace pemra
