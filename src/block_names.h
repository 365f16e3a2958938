// SPDX-License-Identifier: MIT
// The names bitmap.inc gives each block: bitmap<hex> for the array and
// bitmap<hex>Width, bitmap<hex>Height and bitmap<hex>Size for its
// definitions, <hex> the block's index as at least two lowercase hex
// digits ("%02x"). The writer, the names rule and the pieces use this.
#ifndef VORNIX_BLOCK_NAMES_H_
#define VORNIX_BLOCK_NAMES_H_

#include <array>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kBlockPrefix[] = "bitmap";
inline constexpr std::string_view kBlockFields[] = {"Width", "Height", "Size"};
// An index takes at most 8 hex digits (a non-negative int).
inline constexpr int kBlockIndexDigits = 8;

// Writes `index` as the block names write it into `digits` (room for
// kBlockIndexDigits) and returns the number of digits.
inline int format_block_index(char* digits, unsigned index) {
  constexpr char kHexDigits[] = "0123456789abcdef";
  char reversed[kBlockIndexDigits];
  int count = 0;
  do {
    reversed[count++] = kHexDigits[index & 15];
    index >>= 4;
  } while (index != 0);
  if (count < 2) reversed[count++] = '0';
  for (int i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
  return count;
}

// Appends the array name of block `index` to `text`, allocating nothing
// beyond the text's own growth.
inline void append_block_name(std::string& text, std::size_t index) {
  char digits[kBlockIndexDigits];
  const int count = format_block_index(digits, static_cast<unsigned>(index));
  text.append(kBlockPrefix, sizeof kBlockPrefix - 1);
  text.append(digits, static_cast<std::size_t>(count));
}

// The array name of block `index`: "bitmap00", "bitmap1f", "bitmap100".
inline std::string block_name(std::size_t index) {
  std::string name;
  append_block_name(name, index);
  return name;
}

// Appends `number` in decimal to `text`.
inline void append_number(std::string& text, unsigned long long number) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  text.append(digits, static_cast<std::size_t>(end - digits));
}

// True for every name bitmap.inc defines as a macro, for any index:
// bitmap<hex>Width, bitmap<hex>Height, bitmap<hex>Size.
inline bool is_block_macro(std::string_view name) {
  constexpr std::string_view prefix = kBlockPrefix;
  if (name.substr(0, prefix.size()) != prefix) return false;
  std::size_t at = prefix.size();
  std::size_t digits = 0;
  while (at < name.size() && ((name[at] >= '0' && name[at] <= '9') ||
                              (name[at] >= 'a' && name[at] <= 'f'))) {
    ++at;
    ++digits;
  }
  if (digits < 2) return false;
  const std::string_view rest = name.substr(at);
  for (std::string_view field : kBlockFields) {
    if (rest == field) return true;
  }
  return false;
}

// Width, height and data size of one bitmap, as its block defines them.
using BitmapShape = std::array<unsigned, 3>;

// Preprocessor lines that stop the compiler with `error` (a C string
// literal's text) unless the blocks defined so far are exactly `count`
// blocks from index 0 with the sizes shapes[first] .. shapes[first + count
// - 1]: each block's Width, Height and Size, and no block after the last.
std::string block_check(const std::vector<BitmapShape>& shapes,
                        std::size_t first, std::size_t count,
                        const std::string& error);

#endif  // VORNIX_BLOCK_NAMES_H_
