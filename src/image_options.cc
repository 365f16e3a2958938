// SPDX-License-Identifier: MIT
// The options of the image path as given on a command line, and the image
// files known by name.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "image.h"

bool parse_threshold(const char* text, int& threshold) {
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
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
