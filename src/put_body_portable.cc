// SPDX-License-Identifier: MIT
#include "put_body.h"

namespace {

// Every value is put in place with one 8-byte store of "0xhh, " and two
// bytes that the next store (or the closing) overwrites; a line opens with
// one 8-byte store of "\n  " whose last five bytes the first value
// overwrites. The table is 2 KiB and stays in the L1 cache, unlike any
// table indexed by two bytes at once.
constexpr int kStoreWidth = 8;
static_assert(kStoreWidth - kValueWidth <= kBodySlack);

struct ValueTexts {
  char text[256][kStoreWidth];
};

constexpr ValueTexts make_value_texts() {
  constexpr char kDigits[] = "0123456789abcdef";
  ValueTexts texts{};
  for (int value = 0; value < 256; ++value) {
    char* text = texts.text[value];
    text[0] = '0';
    text[1] = 'x';
    text[2] = kDigits[value >> 4];
    text[3] = kDigits[value & 15];
    text[4] = ',';
    text[5] = ' ';
  }
  return texts;
}

alignas(64) constexpr ValueTexts kValueTexts = make_value_texts();
constexpr char kLineStart[kStoreWidth] = {'\n', ' ', ' '};

}  // namespace

char* put_body_portable(char* at, const unsigned char* data, int count) {
  for (int done = 0; done < count; done += kValuesPerLine) {
    int values = count - done < kValuesPerLine ? count - done : kValuesPerLine;
    std::memcpy(at, kLineStart, kStoreWidth);
    char* value = at + kLineIndent;
    for (int k = 0; k < values; ++k) {
      std::memcpy(value + k * kValueWidth, kValueTexts.text[data[done + k]],
                  kStoreWidth);
    }
    at += kLineIndent + values * kValueWidth;
  }
  return put_closing(at, count);
}
