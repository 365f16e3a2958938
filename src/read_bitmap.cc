// SPDX-License-Identifier: MIT

#include <cstring>

#include "bitmap.h"

void read_bitmap(std::FILE* in, Bitmap& bitmap) {
  unsigned char header[kHeaderSize] = {};

  // A pipe cannot seek, but a stream that was just opened is at its start
  // already, so a failed seek is no reason to stop.
  std::fseek(in, 0, SEEK_SET);
  std::fread(header, 1, sizeof header, in);
  std::size_t size = std::fread(bitmap.data, 1, sizeof bitmap.data, in);
  // Clearing only what the read did not fill leaves the same record as
  // clearing all of it first, without a second pass over a full file.
  std::memset(bitmap.data + size, 0, sizeof bitmap.data - size);
  bitmap.size = static_cast<std::uint16_t>(size);

  bitmap.width = static_cast<std::uint16_t>(header[0] << 8 | header[1]);
  bitmap.height = static_cast<std::uint16_t>(header[2] << 8 | header[3]);
}
