// The number grammar over a plain string, for callers that hold the text.
#include "number_grammar.h"

namespace number_grammar {

namespace {

// Number grammar cursor over a held string. A peek past the end gives -1, as the console's cursor
// does at the end of input.
class text_cursor {
 public:
  explicit text_cursor(std::string_view text) : text_(text) {}
  int peek(std::size_t ahead) const {
    return pos_ + ahead < text_.size()
               ? static_cast<unsigned char>(text_[pos_ + ahead])
               : -1;
  }
  std::string_view available() const {
    return {text_.data() + pos_, text_.size() - pos_};
  }
  void skip(std::size_t count) { pos_ += count; }
  std::size_t position() const { return pos_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

// Checks that `text_cursor` meets what `scan_number` requires of a cursor.
static_assert(cursor<text_cursor>);

number_scan parse_number(std::string_view text) {
  text_cursor in(text);
  while (byte_class::is_space(in.peek(0))) in.skip(1);
  const scanned_number scan = scan_number(in);
  // When no number starts here, the empty result is returned and the skipped white space is not
  // reported.
  if (!scan.found) return {};
  // `position()` now lies just past the number, so `consumed` includes the leading white space.
  return {.value = scan.value, .consumed = in.position(), .found = true};
}

}  // namespace number_grammar
