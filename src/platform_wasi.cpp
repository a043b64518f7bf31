// The console's system calls in WebAssembly under WASI (Node's node:wasi,
// or the web page's own). Reads and writes are POSIX-like, through
// wasi-libc; but WASI's poll_oneoff cannot wait on every descriptor (Node
// answers it with an error for files and pipes), so a descriptor that is
// not ready is waited on by a short sleep instead.
#include <time.h>

#include <cstring>

#include "platform.h"
#include "platform_unistd.h"

namespace platform {

namespace {

void nap() {
  const timespec millisecond{0, 1000000};
  nanosleep(&millisecond, nullptr);
}

}  // namespace

void use_binary_standard_streams() {}  // WASI never translates bytes

transfer read(int fd, void* data, std::size_t size) {
  return unistd_io::read(fd, data, size);
}

transfer write(int fd, const void* data, std::size_t size) {
  return unistd_io::write(fd, data, size);
}

void wait_readable(int) { nap(); }
void wait_writable(int) { nap(); }

const char* error_text(int error) { return std::strerror(error); }

}  // namespace platform
