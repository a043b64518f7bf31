// The whole dialogue on arbitrary standard-input bytes, in-process. Besides
// the sanitizers' checks, the output must be exactly the prompts, then the
// refusal or the result that the words of the input call for.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console_io.h"
#include "dialogue.h"
#include "dialogue_text.h"
#include "files.h"
#include "shapes.h"

namespace {

// The first `count` words of the input, as the dialogue quotes them.
std::vector<std::string> first_words(std::string_view in, std::size_t count) {
  std::vector<std::string> words;
  std::size_t i = 0;
  // The loop runs until `count` words are taken, even past the end of the input. Each word found
  // there is empty, as `read_word` gives at the end of input, so `words[0]` and `words[1]` always
  // exist.
  while (words.size() < count) {
    while (i < in.size() &&
           support::is_space(static_cast<unsigned char>(in[i])))
      ++i;
    const std::size_t start = i;
    while (i < in.size() &&
           !support::is_space(static_cast<unsigned char>(in[i])))
      ++i;
    std::string w(in.substr(start, i - start));
    // A word longer than `kWordCapacity` is quoted as its first 255 bytes followed by "...", the
    // way `write_quoted` writes a truncated word.
    if (w.size() > console_io::kWordCapacity) {
      w.resize(console_io::kWordCapacity);
      w += "...";
    }
    words.push_back(w);
  }
  return words;
}

// A result line is "nan\n", "inf\n", "-inf\n", or an optional minus, at least one digit, a point,
// six digits and a line feed. For example, "12.500000\n" has its point at 2 and its size is 10,
// which is 2 + 8.
bool is_result_line(std::string_view s) {
  if (s == "nan\n" || s == "inf\n" || s == "-inf\n") return true;
  if (!s.empty() && s.front() == '-') s.remove_prefix(1);
  const std::size_t point = s.find('.');
  if (point == 0 || point == std::string_view::npos) return false;
  if (s.size() != point + 8 || s.back() != '\n') return false;
  // Every byte but the final line feed must be a digit, except at the first point; a second point
  // is rejected here.
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    if (i != point && (s[i] < '0' || s[i] > '9')) return false;
  }
  return true;
}

// Aborting makes the fuzzer keep this input as a crash.
void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const int in = support::file_with(input);
  const int out = support::file_with("");
  const int err = support::file_with("");
  // Static as in main, so these buffers outlive the console that refers to them.
  static console_io::console_buffers buffers;
  console_io::console io({in, out, err}, buffers);
  const int status = dialogue::run(io);
  const std::string output = support::contents(out);
  // The console writes to standard error only after a failed read or write, so over these files
  // that must never happen.
  check(support::contents(err).empty());
  close(in);
  close(out);
  close(err);

  // Only the shape word and the attribute word decide the output; the dimensions' values show only
  // in the result line, whose form alone is checked.
  const std::vector<std::string> words = first_words(input, 2);
  std::string_view rest(output);
  // Consumes `text` from the front of the output, and aborts unless the output starts with it.
  auto expect = [&](std::string_view text) {
    check(rest.substr(0, text.size()) == text);
    rest.remove_prefix(text.size());
  };
  expect(support::kShapeQ);
  expect(support::kAttrQ);
  const shapes::shape* shape = shapes::find_shape(words[0]);
  if (shape == nullptr) {
    check(status == 1);
    expect("Shape `" + words[0] + "` does not exist!\n");
    check(rest.empty());
    return 0;
  }
  // All of the shape's prompts come before the attribute is looked up, refused or not.
  for (std::string_view prompt : shape->prompts) expect(prompt);
  if (shapes::find_attribute(*shape, words[1]) == nullptr) {
    check(status == 1);
    expect("Attribute `" + words[1] + "` does not exist!\n");
    check(rest.empty());
    return 0;
  }
  check(status == 0);
  // What is left must be one result line and nothing after it.
  check(is_result_line(rest));
  return 0;
}
