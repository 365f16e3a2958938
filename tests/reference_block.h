// SPDX-License-Identifier: MIT
// The include-file text for one bitmap file, produced the slow and obvious
// way, one formatted write per value, as the oracle for the real writer.
#ifndef VORNIX_TESTS_REFERENCE_BLOCK_H_
#define VORNIX_TESTS_REFERENCE_BLOCK_H_

#include <string>

// The comment banner that opens every block.
inline constexpr char kBanner[] =
    "//\n"
    "// BITMAP DEFINITION\n"
    "// this section is auto-generated, do NOT edit.\n"
    "//\n"
    "// - Quennick, 2000\n"
    "\n";

// The block that converting a file holding `file_bytes` under `index` gives.
std::string reference_block(int index, const std::string& file_bytes);

#endif  // VORNIX_TESTS_REFERENCE_BLOCK_H_
