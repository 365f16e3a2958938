// SPDX-License-Identifier: MIT
// The PNG writer of the previews, stb_image_write (Debian's libstb-dev),
// writing into memory: the program puts the bytes in place itself.
#include <string>

#include "layout_read.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace {

void append(void* context, void* bytes, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(bytes),
                                             static_cast<std::size_t>(size));
}

}  // namespace

bool encode_png(const unsigned char* rgb, int width, int height,
                std::string& png) {
  png.clear();
  return stbi_write_png_to_func(append, &png, width, height, 3, rgb,
                                width * 3) != 0;
}
