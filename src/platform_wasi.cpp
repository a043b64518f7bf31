// Waiting for a descriptor in WebAssembly under WASI (Node's node:wasi, or
// the web page's own); reads and writes are in platform_unistd.cpp. WASI's
// poll_oneoff cannot wait on every descriptor (Node answers it with an
// error for files and pipes), so a descriptor that is not ready is waited
// on by a short sleep instead.
#include <time.h>

#include "platform.h"

namespace platform {

namespace {

void nap() {
  const timespec millisecond{0, 1000000};
  nanosleep(&millisecond, nullptr);
}

}  // namespace

int wait_readable(int) {
  nap();
  return 0;
}
int wait_writable(int) {
  nap();
  return 0;
}

}  // namespace platform
