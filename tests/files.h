// Anonymous files for the tests and the fuzzers: input to hand to the
// console or the program, and output to read back.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "standard_descriptors.h"

namespace support {

// An anonymous file, empty.
inline int new_file() { return memfd_create("shapecalc-test", 0); }

// Appends `bytes` to the file behind `fd`; false if a write fell short.
inline bool append(int fd, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// An anonymous file holding `bytes`, positioned at its start.
inline int file_with(std::string_view bytes) {
  const int fd = new_file();
  append(fd, bytes);
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// Everything in the file behind `fd`, from its start.
inline std::string contents(int fd) {
  std::string all;
  char chunk[65536];
  for (off_t at = 0;;) {
    const ssize_t n = pread(fd, chunk, sizeof chunk, at);
    if (n <= 0) break;
    all.append(chunk, static_cast<std::size_t>(n));
    at += n;
  }
  return all;
}

}  // namespace support
