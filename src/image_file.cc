// SPDX-License-Identifier: MIT
// Reading an image file whole.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image.h"
#include "image_limits.h"
#include "platform.h"

bool read_image_file(const char* name, unsigned char*& bytes, std::size_t& size,
                     char* message, std::size_t message_size) {
  std::FILE* in = open_file(name, "rb");
  if (in == nullptr) {
    std::snprintf(message, message_size, "cannot be opened: %s",
                  std::strerror(errno));
    return false;
  }
  std::size_t capacity = 65536;
  bytes = static_cast<unsigned char*>(std::malloc(capacity));
  size = 0;
  bool failed = bytes == nullptr;
  if (failed) std::snprintf(message, message_size, "out of memory");
  // fread() reads on to the end or to the buffer's end, so one short of a
  // full buffer is the whole file: no further read to find the end.
  while (!failed) {
    errno = 0;
    size += std::fread(bytes + size, 1, capacity - size, in);
    if (size < capacity || size > kImageFileLimit) {
      if (std::ferror(in) != 0) {
        std::snprintf(message, message_size, "cannot be read: %s",
                      errno != 0 ? std::strerror(errno) : "read error");
        failed = true;
      }
      break;
    }
    capacity =
        capacity * 2 > kImageFileLimit + 1 ? kImageFileLimit + 1 : capacity * 2;
    unsigned char* grown =
        static_cast<unsigned char*>(std::realloc(bytes, capacity));
    if (grown == nullptr) {
      std::snprintf(message, message_size, "out of memory");
      failed = true;
      break;
    }
    bytes = grown;
  }
  std::fclose(in);
  if (failed) {
    std::free(bytes);
    bytes = nullptr;
  }
  return !failed;
}
