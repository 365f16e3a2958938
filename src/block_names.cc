// SPDX-License-Identifier: MIT

#include "block_names.h"

// Joins all conditions with || into a single #if. Block names count from 0 while shapes are read
// from first on: with first 200, bitmap00 is compared with shapes[200].
std::string block_check(const std::vector<BitmapShape>& shapes,
                        std::size_t first, std::size_t count,
                        const std::string& error) {
  std::string test;
  test.reserve(count * 110 + error.size() + 64);
  for (std::size_t i = 0; i < count; ++i) {
    // An undefined name counts 0 in #if: a missing block must fail too.
    test += i == 0 ? "#if " : " || \\\n    ";
    test += "!defined(";
    append_block_name(test, i);
    test.append(kBlockFields[0]).append(")");
    for (std::size_t field = 0; field < 3; ++field) {
      test += " || ";
      append_block_name(test, i);
      test.append(kBlockFields[field]).append(" != ");
      append_number(test, shapes[first + i][field]);
    }
  }
  // With count 0 the loop has written nothing, so the #if starts here. This last condition catches
  // a surplus block: for 3 blocks, a defined bitmap03Width.
  test += count == 0 ? "#if " : " || \\\n    ";
  test += "defined(";
  append_block_name(test, count);
  test.append(kBlockFields[0]).append(")\n#error \"");
  test.append(error).append("\"\n#endif\n");
  return test;
}
