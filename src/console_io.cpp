#include "console_io.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "byte_scan.h"
#include "number_grammar.h"
#include "platform.h"

namespace console_io {

std::size_t format_result(double value, char (&line)[kResultLineMax]) {
  // The C library writes "-nan" for a NaN with its sign bit set, as x86's
  // default NaN has.
  if (std::isnan(value)) value = std::fabs(value);
  // The line always fits (see kResultLineMax); the bound only keeps a
  // failing C library inside the buffer.
  const int n = std::snprintf(line, sizeof line, "%f\n", value);
  return std::min(static_cast<std::size_t>(n), sizeof line - 1);
}

// The number grammar's view of the console's input buffer.
class console::input_cursor {
 public:
  explicit input_cursor(console& c) : c_(c) {}
  int peek(std::size_t ahead) {
    return c_.in_pos_ + ahead < c_.in_end_ ? c_.buf_.in[c_.in_pos_ + ahead]
                                           : c_.peek_more(ahead);
  }
  std::string_view available() {
    if (c_.in_pos_ == c_.in_end_) c_.fill();
    return {reinterpret_cast<const char*>(c_.buf_.in + c_.in_pos_),
            c_.in_end_ - c_.in_pos_};
  }
  void skip(std::size_t count) { c_.in_pos_ += count; }

 private:
  console& c_;
};

// Slow path of a peek: the byte `ahead` is not buffered yet.
int console::peek_more(std::size_t ahead) {
  while (in_pos_ + ahead >= in_end_) {
    if (!fill()) return -1;
  }
  return buf_.in[in_pos_ + ahead];
}

// Reads more input behind what is buffered. Returns false at the end of
// input, which stays the end: a terminal's end-of-file is not asked again.
bool console::fill() {
  if (in_eof_) return false;
  if (in_pos_ == in_end_) {
    in_pos_ = in_end_ = 0;
  } else if (in_end_ == sizeof buf_.in) {
    // A look-ahead reached the end of a full buffer: its few unread bytes
    // go to the front. memcpy needs the two ranges apart: the unread bytes
    // are no more than a look-ahead, and they start further in than that.
    static_assert(sizeof buf_.in > 2 * number_grammar::kMaxLookahead);
    const std::size_t unread = in_end_ - in_pos_;
    if (unread > number_grammar::kMaxLookahead) __builtin_trap();
    std::memcpy(buf_.in, buf_.in + in_pos_, unread);
    in_pos_ = 0;
    in_end_ = unread;
  }
  // Otherwise the unread bytes stay where they are and more are read
  // behind them.
  // The reader may block here, so whatever was written so far, such as
  // the prompt being answered, must be out first.
  flush();
  // A failed read, or a failed wait for one, is the end of input too.
  const auto stop = [this](int error) {
    read_error_ = error;
    in_eof_ = true;
    return false;
  };
  // Once output has failed, no prompt can be seen: waiting for its answer
  // could wait for ever (a program that answers each prompt it reads).
  if (write_error_ != 0) return stop(0);
  for (;;) {
    const platform::transfer t =
        platform::read(fds_.in, buf_.in + in_end_, sizeof buf_.in - in_end_);
    if (t.what == platform::outcome::done) {
      in_end_ += t.bytes;
      return true;
    }
    if (t.what != platform::outcome::would_block) return stop(t.error);
    if (const int error = platform::wait_readable(fds_.in)) return stop(error);
  }
}

void console::skip_space() {
  do {
    in_pos_ += byte_scan::space_run(buf_.in + in_pos_, in_end_ - in_pos_);
  } while (in_pos_ == in_end_ && fill());
}

void console::read_word(word& w) {
  w.size = 0;
  w.truncated = false;
  skip_space();
  do {
    const std::size_t taken =
        byte_scan::word_run(buf_.in + in_pos_, in_end_ - in_pos_);
    const std::size_t room = kWordCapacity - w.size;
    const std::size_t kept = taken < room ? taken : room;
    std::memcpy(w.bytes + w.size, buf_.in + in_pos_, kept);
    w.size += kept;
    w.truncated |= taken > kept;
    in_pos_ += taken;
  } while (in_pos_ == in_end_ && fill());
  w.bytes[w.size] = '\0';
}

float console::read_dimension() {
  skip_space();
  input_cursor in(*this);
  return number_grammar::scan_number(in).value;
}

namespace {

// Writes all of `data` to `fd`, waiting while it would block. Returns 0, or
// the error code of the write that failed.
int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const platform::transfer t = platform::write(fd, data, size);
    if (t.what == platform::outcome::done) {
      data += t.bytes;
      size -= t.bytes;
    } else if (t.what != platform::outcome::would_block) {
      return t.error;  // a write never meets the end
    } else if (const int error = platform::wait_writable(fd)) {
      return error;
    }
  }
  return 0;
}

}  // namespace

void console::write_out(const char* data, std::size_t size) {
  if (write_error_ == 0 && read_error_ == 0) {
    write_error_ = write_all(fds_.out, data, size);
  }
}

void console::flush() {
  write_out(buf_.out, out_len_);
  out_len_ = 0;
}

// A run's whole output fits the buffer; a longer text (the console's
// callers other than the dialogue) goes straight out after what is held.
void console::put(std::string_view bytes) {
  if (bytes.size() > sizeof buf_.out - out_len_) {
    flush();
    write_out(bytes.data(), bytes.size());
    return;
  }
  std::memcpy(buf_.out + out_len_, bytes.data(), bytes.size());
  out_len_ += bytes.size();
}

void console::write_text(std::string_view text) { put(text); }

void console::write_quoted(std::string_view before, const word& w,
                           std::string_view after) {
  put(before);
  put(w.view());
  if (w.truncated) put("...");
  put(after);
}

void console::write_result(double value) {
  char line[kResultLineMax];
  put({line, format_result(value, line)});
}

int console::finish(int status) {
  flush();
  // Output stops at a failed read, so a failed write came first.
  const char* what = write_error_ != 0 ? "write" : "read";
  const int error = write_error_ != 0 ? write_error_ : read_error_;
  if (error == 0) return status;
  // Cut short, should a system's text not fit. (No strlen: a C library
  // symbol more costs every run its binding.)
  char message[256] = "";
  const int n =
      std::snprintf(message, sizeof message, "shapecalc: %s error: %s\n", what,
                    platform::error_text(error));
  // Nothing more can be done if standard error fails too.
  write_all(fds_.err, message,
            std::min(static_cast<std::size_t>(n), sizeof message - 1));
  return 2;
}

}  // namespace console_io
