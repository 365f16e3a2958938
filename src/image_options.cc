// SPDX-License-Identifier: MIT
// The options of the image path as given on a command line, the image
// files known by name, and reading an image file whole.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "image.h"
#include "platform.h"

// Checks text from the user strictly before using it, and loads a file into one growing heap
// buffer. The parsers write their result only when they return true, so a default set beforehand
// survives bad input. read_image_file() hands its buffer to the caller, who frees it.
bool parse_threshold(const char* text, int& threshold) {
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  // The digit test refuses what strtol() would let through, such as " 5" or "+5".
  if (end == text || *end != '\0' || errno != 0 || value < 0 || value > 256 ||
      !std::isdigit(static_cast<unsigned char>(*text))) {
    return false;
  }
  threshold = static_cast<int>(value);
  return true;
}

bool parse_background(const char* text, unsigned char* rgb) {
  if (*text == '#') ++text;
  if (std::strlen(text) != 6) return false;
  for (int i = 0; i < 6; ++i) {
    // strtoul() alone would take "0x1234", also six characters long, as a number.
    if (std::isxdigit(static_cast<unsigned char>(text[i])) == 0) return false;
  }
  unsigned long value = std::strtoul(text, nullptr, 16);
  rgb[0] = static_cast<unsigned char>(value >> 16);
  rgb[1] = static_cast<unsigned char>(value >> 8);
  rgb[2] = static_cast<unsigned char>(value);
  return true;
}

bool is_image_name(const char* name) {
  const char* dot = std::strrchr(name, '.');
  // A dot before a separator belongs to a directory, as in "a.b/c".
  if (dot == nullptr || std::strpbrk(dot, "/\\") != nullptr) return false;
  char extension[6] = {};
  std::size_t length = std::strlen(dot + 1);
  if (length == 0 || length >= sizeof extension) return false;
  for (std::size_t i = 0; i < length; ++i) {
    extension[i] =
        static_cast<char>(std::tolower(static_cast<unsigned char>(dot[1 + i])));
  }
  for (const char* known :
       {"png", "gif", "bmp", "jpg", "jpeg", "pbm", "pgm", "ppm", "pnm"}) {
    if (std::strcmp(extension, known) == 0) return true;
  }
  return false;
}

// On success `size` may exceed kImageFileLimit, by which decode_image() refuses the file.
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
    // Cleared so that a failed read does not report an older error.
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
    // Growth stops at one byte past the limit: filling that buffer proves the file too large and
    // ends the loop.
    capacity =
        capacity * 2 > kImageFileLimit + 1 ? kImageFileLimit + 1 : capacity * 2;
    unsigned char* grown =
        static_cast<unsigned char*>(std::realloc(bytes, capacity));
    // A failed realloc() leaves the old block allocated; `bytes` still points to it and it is
    // freed below.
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
