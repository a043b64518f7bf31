// Test programs hand the descriptors they open to children as 0, 1 and 2.
// Were a test program started with one of those closed, the first file it
// opened would take that number and be overwritten in the child; so they
// are kept occupied, by /dev/null, before any test runs.
#pragma once

#include <fcntl.h>

namespace support {

inline const bool kStandardDescriptorsOpen = [] {
  for (int fd = 0; fd < 3; ++fd) {
    if (fcntl(fd, F_GETFD) < 0) open("/dev/null", O_RDWR);  // takes `fd`
  }
  return true;
}();

}  // namespace support
