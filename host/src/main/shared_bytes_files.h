// What the host and its web-process module both do with the memory files of shared byte
// transfers: name one with a random token, and fill one. Header-only, as the module is built apart
// from the host's libraries.
#pragma once

#include <sys/mman.h>  // memfd_create
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace pemra::shared_bytes {

// 128 random bits as hex, or empty when the system has none to give.
inline std::string new_token() {
  unsigned char raw[16];
  std::size_t got = 0;
  while (got < sizeof raw) {
    const ssize_t n = getrandom(raw + got, sizeof raw - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    got += static_cast<std::size_t>(n);
  }
  std::string out;
  char hex[3];
  for (unsigned char c : raw) {
    std::snprintf(hex, sizeof hex, "%02x", c);
    out += hex;
  }
  return out;
}

// A new memory file (closed on exec) holding `size` bytes from `data`, or -1.
inline int memory_file_of(const char* name, const void* data, std::size_t size) {
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) return -1;
  const auto* at = static_cast<const std::uint8_t*>(data);
  std::size_t left = size;
  while (left > 0) {
    const ssize_t n = write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return -1;
    }
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  return fd;
}

}  // namespace pemra::shared_bytes
