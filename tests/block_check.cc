// SPDX-License-Identifier: MIT

#include "block_check.h"

#include <cstddef>

#include "reference_block.h"

namespace {

// Checks a block by walking through its text once, from the banner to the closing brace.
// check_block works out the width, height and data from the bitmap file's bytes, then asks Parser
// for each expected piece in turn. Parser holds the one position in the text, which moves forward
// with every piece accepted, so the calls must follow the order of the text. The first piece that
// does not fit ends the check, and failure adds the position reached to its description.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  bool literal(std::string_view expected) {
    // The position never passes the end, so substr cannot throw, and a text that ends too early
    // compares unequal. A mismatch leaves the position where the piece should have begun.
    if (text_.substr(at_, expected.size()) != expected) return false;
    at_ += expected.size();
    return true;
  }

  // Digits in `base` (10, or 16 in lowercase), at least `min_digits` of them.
  bool number(int base, std::size_t min_digits, long long& value) {
    std::size_t start = at_;
    value = 0;
    // Twelve digits, at most 2^48 - 1 in hexadecimal, cannot overflow the value. Digits beyond
    // them stay in the text for the next piece to trip over.
    while (at_ < text_.size() && at_ - start < 12) {
      char c = text_[at_];
      int digit = c >= '0' && c <= '9'                 ? c - '0'
                  : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                       : -1;
      if (digit < 0) break;
      value = value * base + digit;
      ++at_;
    }
    return at_ - start >= min_digits;
  }

  bool done() const { return at_ == text_.size(); }
  std::size_t offset() const { return at_; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

std::string failure(const Parser& parser, const std::string& what) {
  return what + " at offset " + std::to_string(parser.offset());
}

}  // namespace

std::string check_block(std::string_view text, int index,
                        std::string_view file) {
  auto byte = [&](std::size_t at) -> long long {
    // Bytes past the end count as zero, so an empty file is expected to be 0 by 0.
    return at < file.size() ? static_cast<unsigned char>(file[at]) : 0;
  };
  const long long width = byte(0) * 256 + byte(1);
  const long long height = byte(2) * 256 + byte(3);
  // The data starts after the 16-byte header, and anything beyond 32768 bytes of it is ignored.
  const std::string_view data =
      file.size() > 16 ? file.substr(16, 32768) : std::string_view();
  const long long size = static_cast<long long>(data.size());

  Parser p(text);
  if (!p.literal(kBanner)) return failure(p, "banner");

  struct Definition {
    const char* suffix;
    long long expected;
  };
  for (Definition d :
       {Definition{"Width  ", width}, Definition{"Height ", height},
        Definition{"Size   ", size}}) {
    long long name = -1;
    long long value = -1;
    if (!p.literal("#define bitmap") || !p.number(16, 2, name) ||
        name != index || !p.literal(d.suffix) || !p.number(10, 1, value) ||
        value != d.expected || !p.literal("\n"))
      return failure(p, std::string("definition ") + d.suffix);
  }

  long long name = -1;
  long long length = -1;
  if (!p.literal("\nBYTE bitmap") || !p.number(16, 2, name) || name != index ||
      !p.literal("[") || !p.number(10, 1, length) || length != size ||
      !p.literal("] =\n{"))
    return failure(p, "array declaration");

  if (size == 0 && !p.literal("\n")) return failure(p, "empty array body");
  for (long long i = 0; i < size; ++i) {
    long long value = -1;
    // Values 0, 8, 16 and so on start a new line. The ", " after value 7 comes before that line
    // break, so a full line that is not the last ends in a space.
    if ((i % 8 == 0 && !p.literal("\n  ")) || !p.literal("0x"))
      return failure(p, "value " + std::to_string(i));
    std::size_t start = p.offset();
    // number sets only a minimum, so the distance moved is what rules out a third digit.
    if (!p.number(16, 2, value) || p.offset() - start != 2 ||
        value != static_cast<unsigned char>(data[static_cast<std::size_t>(i)]))
      return failure(p, "digits of value " + std::to_string(i));
    if (!p.literal(i + 1 < size ? ", " : "\n"))
      return failure(p, "separator after value " + std::to_string(i));
  }
  if (!p.literal("};\n\n")) return failure(p, "closing");
  if (!p.done()) return failure(p, "text after the block");
  return "";
}
