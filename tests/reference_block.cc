// SPDX-License-Identifier: MIT

#include "reference_block.h"

#include <algorithm>
#include <cstdio>

namespace {

// snprintf returns the full length even when it cuts the text, so each formatted piece must stay
// under 128 characters.
template <typename... Args>
void append(std::string& text, const char* format, Args... args) {
  char buffer[128];
  int size = std::snprintf(buffer, sizeof buffer, format, args...);
  text.append(buffer, static_cast<std::size_t>(size));
}

}  // namespace

std::string reference_block(int index, const std::string& file_bytes) {
  auto header_byte = [&](std::size_t at) {
    return at < file_bytes.size() ? static_cast<unsigned char>(file_bytes[at])
                                  : 0u;
  };
  unsigned width = header_byte(0) * 256 + header_byte(1);
  unsigned height = header_byte(2) * 256 + header_byte(3);
  // substr throws when its start lies past the end, so files shorter than the header take the
  // empty branch.
  std::string data =
      file_bytes.size() > 16 ? file_bytes.substr(16, 32768) : std::string();
  int size = static_cast<int>(data.size());

  std::string text = kBanner;
  // Two hex digits are a minimum: index 10 gives bitmap0a, index 256 gives bitmap100.
  append(text, "#define bitmap%02xWidth  %d\n", index, width);
  append(text, "#define bitmap%02xHeight %d\n", index, height);
  append(text, "#define bitmap%02xSize   %d\n", index, size);
  text += "\n";
  append(text, "BYTE bitmap%02x[%d] =\n", index, size);
  text += "{";
  if (size == 0) text += "\n";
  for (int p = 0; p < size; ++p) {
    if (p % 8 == 0) text += "\n  ";
    unsigned value =
        static_cast<unsigned char>(data[static_cast<std::size_t>(p)]);
    // The last value ends its line without a comma; a full row before it keeps its trailing space.
    append(text, p + 1 < size ? "0x%02x, " : "0x%02x\n", value);
  }
  text += "};\n\n";
  return text;
}
