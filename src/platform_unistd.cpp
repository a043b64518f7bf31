// The console's reads, writes and error texts through read(2), write(2) and
// strerror, which POSIX systems and WASI's C library both offer. Only the
// waiting differs between the two: platform_posix.cpp, platform_wasi.cpp.
#include <errno.h>
#include <unistd.h>

#include <cstring>

#include "platform.h"

namespace platform {

namespace {

// EWOULDBLOCK is EAGAIN on most systems; only where it is not is it asked.
bool would_block(int error) {
  if constexpr (EAGAIN == EWOULDBLOCK) {
    return error == EAGAIN;
  } else {
    return error == EAGAIN || error == EWOULDBLOCK;
  }
}

transfer outcome_of(ssize_t n) {
  if (n > 0) return {outcome::done, static_cast<std::size_t>(n)};
  if (n == 0) return {outcome::end};
  if (would_block(errno)) return {outcome::would_block};
  return {outcome::failed, 0, errno};
}

}  // namespace

void use_binary_standard_streams() {}  // neither translates bytes

transfer read(int fd, void* data, std::size_t size) {
  ssize_t n;
  while ((n = ::read(fd, data, size)) < 0 && errno == EINTR) {
  }
  return outcome_of(n);
}

transfer write(int fd, const void* data, std::size_t size) {
  ssize_t n;
  while ((n = ::write(fd, data, size)) < 0 && errno == EINTR) {
  }
  // A write that takes nothing would be retried for ever.
  if (n == 0) return {outcome::failed, 0, EIO};
  return outcome_of(n);
}

const char* error_text(int error) { return std::strerror(error); }

}  // namespace platform
