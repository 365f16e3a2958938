// SPDX-License-Identifier: MIT
// On x86 processors with SSSE3 a line of eight values is formatted in four
// 16-byte stores instead of nine 8-byte ones: the digits come from one
// shuffle through a table of the sixteen hex digits, and one shuffle per
// store puts them in place among the line's fixed text.
#include <tmmintrin.h>

#include <array>

#include "put_body.h"

namespace {

// The four stores cover 64 bytes, the line's kLineWidth and 13 more that the
// next line's stores (or the closing) overwrite.
constexpr int kStores = 4;
constexpr int kVectorWidth = 16;
static_assert(kStores * kVectorWidth >= kLineWidth);
static_assert(kStores * kVectorWidth - kLineWidth <= kBodySlack);

// For each byte of the four stores: which of the line's 16 digits goes there
// (`digit`), or -128, which the shuffle turns into 0, where `text` holds the
// fixed text instead.
struct LinePattern {
  alignas(kVectorWidth) std::array<signed char, kStores * kVectorWidth> digit;
  alignas(kVectorWidth) std::array<char, kStores * kVectorWidth> text;
};

constexpr LinePattern make_line_pattern() {
  LinePattern pattern{};
  for (int at = 0; at < kStores * kVectorWidth; ++at) {
    pattern.digit[at] = -128;
    pattern.text[at] = '\0';
  }
  pattern.text[0] = '\n';
  pattern.text[1] = ' ';
  pattern.text[2] = ' ';
  for (int k = 0; k < kValuesPerLine; ++k) {
    int value = kLineIndent + k * kValueWidth;
    pattern.text[value] = '0';
    pattern.text[value + 1] = 'x';
    pattern.digit[value + 2] = static_cast<signed char>(2 * k);
    pattern.digit[value + 3] = static_cast<signed char>(2 * k + 1);
    pattern.text[value + 4] = ',';
    pattern.text[value + 5] = ' ';
  }
  return pattern;
}

constexpr LinePattern kLinePattern = make_line_pattern();
alignas(kVectorWidth) constexpr char kHexDigits[] = "0123456789abcdef";

__attribute__((target("ssse3"))) char* put_body_ssse3(char* at,
                                                      const unsigned char* data,
                                                      int count) {
  const __m128i hex_digits =
      _mm_load_si128(reinterpret_cast<const __m128i*>(kHexDigits));
  const __m128i low_nibbles = _mm_set1_epi8(0x0f);
  __m128i digit[kStores];
  __m128i text[kStores];
  for (int s = 0; s < kStores; ++s) {
    digit[s] = _mm_load_si128(reinterpret_cast<const __m128i*>(
        &kLinePattern.digit[s * kVectorWidth]));
    text[s] = _mm_load_si128(
        reinterpret_cast<const __m128i*>(&kLinePattern.text[s * kVectorWidth]));
  }

  int lines = count / kValuesPerLine;
  for (int l = 0; l < lines; ++l) {
    __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data));
    __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), low_nibbles);
    __m128i low = _mm_and_si128(bytes, low_nibbles);
    __m128i digits = _mm_shuffle_epi8(hex_digits, _mm_unpacklo_epi8(high, low));
    for (int s = 0; s < kStores; ++s) {
      _mm_storeu_si128(
          reinterpret_cast<__m128i*>(at + s * kVectorWidth),
          _mm_or_si128(_mm_shuffle_epi8(digits, digit[s]), text[s]));
    }
    data += kValuesPerLine;
    at += kLineWidth;
  }
  int rest = count % kValuesPerLine;
  if (rest != 0 || lines == 0) return put_body_portable(at, data, rest);
  return put_closing(at, count);
}

}  // namespace

char* put_body(char* at, const unsigned char* data, int count) {
  return __builtin_cpu_supports("ssse3") ? put_body_ssse3(at, data, count)
                                         : put_body_portable(at, data, count);
}

std::span<const NamedBodyFormatter> body_formatters() {
  static constexpr NamedBodyFormatter kAll[] = {{"portable", put_body_portable},
                                                {"ssse3", put_body_ssse3}};
  return std::span<const NamedBodyFormatter>(
      kAll, __builtin_cpu_supports("ssse3") ? 2 : 1);
}
