// SPDX-License-Identifier: MIT
// The array body of a block: "\n  " before every eighth value, "0xhh, " for
// each value, and in place of the last value's ", " the closing "\n};\n\n"
// (right after the "{" when there are no values).
#ifndef VORNIX_PUT_BODY_H_
#define VORNIX_PUT_BODY_H_

#include <cstring>
#include <span>

#include "bitmap.h"

inline constexpr int kValuesPerLine = 8;
inline constexpr int kLineIndent = 3;  // "\n  "
inline constexpr int kValueWidth = 6;  // "0x", two digits, ", "
inline constexpr int kLineWidth = kLineIndent + kValuesPerLine * kValueWidth;
inline constexpr char kClosing[] = "\n};\n\n";
inline constexpr int kClosingSize = sizeof kClosing - 1;
// The longest body text, and how far past the end of its text a formatter
// may store: the buffer it formats into needs both.
inline constexpr int kBodyCapacity =
    kDataLimit / kValuesPerLine * kLineWidth + kClosingSize;
inline constexpr int kBodySlack = 16;

// Formats the body of `count` values from `data` at `at` and returns the end
// of its text; bytes up to kBodySlack past the end may be overwritten.
using BodyFormatter = char* (*)(char* at, const unsigned char* data, int count);

// Every formatter: one 8-byte store per value from a 2 KiB table.
char* put_body_portable(char* at, const unsigned char* data, int count);

// The fastest formatter that this build holds and this processor runs.
char* put_body(char* at, const unsigned char* data, int count);

struct NamedBodyFormatter {
  const char* name;
  BodyFormatter format;
};
// Every formatter that this build holds and this processor runs, the
// portable one first: the tests check them all against one reference.
std::span<const NamedBodyFormatter> body_formatters();

// Puts the closing at `at`, the end of the text after the last ", ", or
// after the "{" when `count` is 0; returns the end of the body.
inline char* put_closing(char* at, int count) {
  if (count != 0) at -= 2;
  std::memcpy(at, kClosing, kClosingSize);
  return at + kClosingSize;
}

#endif  // VORNIX_PUT_BODY_H_
