// The console's system calls on POSIX systems.
#include <poll.h>

#include <cstring>

#include "platform.h"
#include "platform_unistd.h"

namespace platform {

namespace {

// Descriptors left in non-blocking mode by whoever started us answer
// EAGAIN; poll sleeps until they are ready instead of spinning.
void wait_for(int fd, short events) {
  pollfd p{fd, events, 0};
  while (poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
}

}  // namespace

void use_binary_standard_streams() {}  // POSIX never translates bytes

transfer read(int fd, void* data, std::size_t size) {
  return unistd_io::read(fd, data, size);
}

transfer write(int fd, const void* data, std::size_t size) {
  return unistd_io::write(fd, data, size);
}

void wait_readable(int fd) { wait_for(fd, POLLIN); }
void wait_writable(int fd) { wait_for(fd, POLLOUT); }

const char* error_text(int error) { return std::strerror(error); }

}  // namespace platform
