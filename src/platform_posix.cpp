// Waiting for a descriptor on POSIX systems; reads and writes are in
// platform_unistd.cpp.
#include <errno.h>
#include <poll.h>

#include "platform.h"

namespace platform {

namespace {

// Descriptors left in non-blocking mode by whoever started us answer
// EAGAIN; poll sleeps until they are ready instead of spinning.
int wait_for(int fd, short events) {
  pollfd p{fd, events, 0};
  int n;
  while ((n = poll(&p, 1, -1)) < 0 && errno == EINTR) {
  }
  return n < 0 ? errno : 0;
}

}  // namespace

int wait_readable(int fd) { return wait_for(fd, POLLIN); }
int wait_writable(int fd) { return wait_for(fd, POLLOUT); }

}  // namespace platform
