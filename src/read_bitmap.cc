#include <cstring>

#include "bitmap.h"

void read_bitmap(std::FILE* in, Bitmap& bitmap) {
  unsigned char header[kHeaderSize] = {};
  std::memset(bitmap.data, 0, sizeof bitmap.data);

  // A pipe cannot seek, but a stream that was just opened is at its start
  // already, so a failed seek is no reason to stop.
  std::fseek(in, 0, SEEK_SET);
  std::fread(header, 1, sizeof header, in);
  bitmap.size = static_cast<std::uint16_t>(
      std::fread(bitmap.data, 1, sizeof bitmap.data, in));

  bitmap.width = static_cast<std::uint16_t>(header[0] << 8 | header[1]);
  bitmap.height = static_cast<std::uint16_t>(header[2] << 8 | header[3]);
}
