// SPDX-License-Identifier: MIT
// Reads one block of include-file text back and compares it with the bitmap
// file it was made from. Shares nothing with the writer: it parses the text
// line by line, as a reader of bitmap.inc would.
#ifndef VORNIX_TESTS_BLOCK_CHECK_H_
#define VORNIX_TESTS_BLOCK_CHECK_H_

#include <string>
#include <string_view>

// Empty when `text` is exactly the block for a file holding `file` under
// `index`; otherwise a description of the first difference.
std::string check_block(std::string_view text, int index,
                        std::string_view file);

#endif  // VORNIX_TESTS_BLOCK_CHECK_H_
