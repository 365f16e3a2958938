// SPDX-License-Identifier: MIT
// The names bitmap.inc gives each block: bitmap<hex> for the array and
// bitmap<hex>Width, bitmap<hex>Height and bitmap<hex>Size for its
// definitions, <hex> the block's index as at least two lowercase hex
// digits ("%02x"). The writer, the names rule and the pieces use this.
#ifndef VORNIX_BLOCK_NAMES_H_
#define VORNIX_BLOCK_NAMES_H_

#include <array>
#include <cstddef>
#include <string>
#include <vector>

inline constexpr char kBlockPrefix[] = "bitmap";
inline constexpr const char* kBlockFields[] = {"Width", "Height", "Size"};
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

// The array name of block `index`: "bitmap00", "bitmap1f", "bitmap100".
inline std::string block_name(std::size_t index) {
  char digits[kBlockIndexDigits];
  const int count = format_block_index(digits, static_cast<unsigned>(index));
  return kBlockPrefix + std::string(digits, static_cast<std::size_t>(count));
}

// True for every name bitmap.inc defines as a macro, for any index:
// bitmap<hex>Width, bitmap<hex>Height, bitmap<hex>Size.
inline bool is_block_macro(const std::string& name) {
  const std::string prefix = kBlockPrefix;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  std::size_t at = prefix.size();
  std::size_t digits = 0;
  while (at < name.size() && ((name[at] >= '0' && name[at] <= '9') ||
                              (name[at] >= 'a' && name[at] <= 'f'))) {
    ++at;
    ++digits;
  }
  if (digits < 2) return false;
  const std::string rest = name.substr(at);
  for (const char* field : kBlockFields) {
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
