// Reading and writing through read(2) and write(2), which POSIX systems and
// WASI's C library both offer: interrupted calls retried, the result as a
// platform::transfer. Included by platform_posix.cpp and platform_wasi.cpp.
#pragma once

#include <errno.h>
#include <unistd.h>

#include "platform.h"

namespace platform::unistd_io {

inline transfer outcome_of(ssize_t n) {
  if (n > 0) return {outcome::done, static_cast<std::size_t>(n)};
  if (n == 0) return {outcome::end};
  if (errno == EAGAIN || errno == EWOULDBLOCK) return {outcome::would_block};
  return {outcome::failed, 0, errno};
}

inline transfer read(int fd, void* data, std::size_t size) {
  ssize_t n;
  while ((n = ::read(fd, data, size)) < 0 && errno == EINTR) {
  }
  return outcome_of(n);
}

inline transfer write(int fd, const void* data, std::size_t size) {
  ssize_t n;
  while ((n = ::write(fd, data, size)) < 0 && errno == EINTR) {
  }
  // A write that takes nothing would be retried for ever.
  if (n == 0) return {outcome::failed, 0, EIO};
  return outcome_of(n);
}

}  // namespace platform::unistd_io
