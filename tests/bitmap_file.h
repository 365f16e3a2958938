// SPDX-License-Identifier: MIT
// The bytes of a bitmap file, for the tests that make them in memory;
// tests/bitmap_file.py makes the same files for the scripts.
#ifndef VORNIX_TESTS_BITMAP_FILE_H_
#define VORNIX_TESTS_BITMAP_FILE_H_

#include <string>

// The 16-byte header, whose first two big-endian 16-bit fields are `width`
// and `height` and whose other twelve bytes are `rest_of_header`, then
// `data`.
inline std::string bitmap_file(unsigned width, unsigned height,
                               const std::string& data = "",
                               char rest_of_header = '\0') {
  std::string bytes(16, rest_of_header);
  bytes[0] = static_cast<char>(width >> 8);
  bytes[1] = static_cast<char>(width);
  bytes[2] = static_cast<char>(height >> 8);
  bytes[3] = static_cast<char>(height);
  return bytes + data;
}

#endif  // VORNIX_TESTS_BITMAP_FILE_H_
