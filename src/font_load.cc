// SPDX-License-Identifier: MIT
// What a font conversion is asked for: the code points, and the font's kind
// by its first bytes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "font.h"

namespace {

// A code point as typed: decimal, 0xHEX or U+HEX; advances `text`.
bool parse_code_point(const char*& text, std::uint32_t& value) {
  unsigned base = 10;
  // The second character is read only after the first has matched, so an empty string is never
  // read past its end.
  if ((text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) ||
      ((text[0] == 'U' || text[0] == 'u') && text[1] == '+')) {
    base = 16;
    text += 2;
  }
  std::uint32_t result = 0;
  int digits = 0;
  for (;; ++text, ++digits) {
    unsigned digit = 0;
    char c = *text;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      break;
    }
    result = result * base + digit;
    // The limit is tested after every digit, so a long run of digits is refused as soon as it
    // passes the limit instead of being summed to its end.
    if (result > kCodePointLimit) return false;
  }
  value = result;
  // A bare prefix such as "0x" or an empty string has no digits and fails, although `value` has
  // been set to 0.
  return digits > 0;
}

}  // namespace

// Takes single code points and inclusive ranges, separated by commas: "65-67,U+42" gives 65, 66,
// 67, 66, then 65, 66, 67 once sorted and freed of duplicates. An empty list or a trailing comma
// fails. New values join whatever `code_points` already holds, and a failure leaves those read so
// far in it, unsorted.
bool parse_code_points(const char* text,
                       std::vector<std::uint32_t>& code_points) {
  for (;;) {
    std::uint32_t first = 0;
    if (!parse_code_point(text, first)) return false;
    std::uint32_t last = first;
    if (*text == '-') {
      ++text;
      if (!parse_code_point(text, last) || last < first) return false;
    }
    for (std::uint32_t c = first;; ++c) {
      code_points.push_back(c);
      if (c == last) break;
    }
    if (*text == '\0') break;
    if (*text != ',') return false;
    ++text;
  }
  std::sort(code_points.begin(), code_points.end());
  code_points.erase(std::unique(code_points.begin(), code_points.end()),
                    code_points.end());
  return true;
}

// `message_size` must hold the start, the note and the tail together: `room` is unsigned and would
// wrap below zero.
void describe_missing(const std::vector<std::uint32_t>& missing, char* message,
                      std::size_t message_size) {
  static constexpr char kStart[] = "has no glyph for";
  static constexpr char kEnd[] = " (--missing skip leaves them out)";
  static constexpr char kMore[] = " and more";
  std::size_t length = std::snprintf(message, message_size, "%s", kStart);
  // Room is kept for the tail and the note that more were left out.
  std::size_t room = message_size - sizeof kEnd - sizeof kMore;
  for (std::size_t i = 0; i < missing.size();) {
    // Extends a run of consecutive values, which relies on `missing` being in ascending order:
    // 0x41, 0x42, 0x43, 0x50 become " U+0041-U+0043 U+0050".
    std::size_t j = i;
    while (j + 1 < missing.size() && missing[j + 1] == missing[j] + 1) ++j;
    char part[32];
    int part_length = j == i
                          ? std::snprintf(part, sizeof part, " U+%04X",
                                          static_cast<unsigned>(missing[i]))
                          : std::snprintf(part, sizeof part, " U+%04X-U+%04X",
                                          static_cast<unsigned>(missing[i]),
                                          static_cast<unsigned>(missing[j]));
    // With 100 bytes, `room` is 100 - 34 - 10 = 56: after the 16 characters of the start, five
    // single parts of 7 reach 51, and a sixth would make 58, so the note takes its place.
    if (length + part_length >= room) {
      std::memcpy(message + length, kMore, sizeof kMore);
      length += sizeof kMore - 1;
      break;
    }
    std::memcpy(message + length, part, part_length + 1);
    length += part_length;
    i = j + 1;
  }
  // The copied size includes the terminating zero, which ends the message.
  std::memcpy(message + length, kEnd, sizeof kEnd);
}

// Chooses the loader by the first bytes. On failure `message` holds a phrase without a subject,
// and `font` may be partly filled.
bool load_font(const unsigned char* bytes, std::size_t size,
               const FontRequest& request, Font& font, char* message,
               std::size_t message_size) {
  font = Font();
  auto starts = [&](const char* magic, std::size_t length) {
    // The size is compared first, so a file shorter than the magic is a mismatch and is not read.
    return size >= length && std::memcmp(bytes, magic, length) == 0;
  };
  // Contains zero bytes, hence the explicit lengths and `memcmp` instead of a string comparison.
  static constexpr char kTrueType[4] = {0, 1, 0, 0};
  if (starts(kTrueType, 4) || starts("true", 4)) {
    return load_truetype(bytes, size, request, font, message, message_size);
  }
  if (starts("OTTO", 4)) {
    std::snprintf(message, message_size,
                  "is an OpenType font with CFF outlines; only TrueType "
                  "(glyf) outlines are taken");
    return false;
  }
  if (starts("ttcf", 4)) {
    std::snprintf(message, message_size,
                  "is a font collection; only single fonts are taken");
    return false;
  }
  if (starts("STARTFONT", 9)) {
    return load_bdf(bytes, size, request, font, message, message_size);
  }
  std::snprintf(message, message_size,
                "is not a font: neither TrueType, OpenType nor BDF");
  return false;
}
