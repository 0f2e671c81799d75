#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace zodaruv {

// Every byte, or as many as the descriptor takes before an error. Only
// write(2): safe in a signal handler and in a process that has just forked.
inline void WriteAllSafely(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
}

}  // namespace zodaruv
