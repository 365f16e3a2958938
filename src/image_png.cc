// SPDX-License-Identifier: MIT
// The PNG writer of the previews, stb_image_write (Debian's libstb-dev),
// writing into memory: the program puts the bytes in place itself.
#include <string>

#include "layout_read.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
// Its contexts are built with "= {0}", which -Wextra names in a build that
// takes the header as the project's own (Meson's).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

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
