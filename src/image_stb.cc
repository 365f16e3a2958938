// SPDX-License-Identifier: MIT
// The decoding library, stb_image, built for the formats the program takes
// and nothing else: no file access of its own (the program reads the file),
// no HDR or linear-light conversion, and every allocation through a cap set
// per image, so that a file whose compressed data expands far beyond what
// its width and height need (a decompression bomb) fails instead of taking
// the memory. Every byte the library allocates starts as zero, so that what
// it leaves unwritten (the coefficients of blocks a damaged progressive JPEG
// never reaches) is the same on every run, never what memory last held.
#include <cstdlib>
#include <cstring>

#include "image_stb.h"

namespace {

std::size_t allocation_limit = 0;
bool allocation_refused = false;

void* limited_malloc(std::size_t size) {
  if (size > allocation_limit) {
    allocation_refused = true;
    return nullptr;
  }
  return std::calloc(size == 0 ? 1 : size, 1);
}

// The library passes the old size through STBI_REALLOC_SIZED, so that the
// bytes a block grows by are cleared too.
void* limited_realloc(void* old, std::size_t old_size, std::size_t size) {
  if (size > allocation_limit) {
    allocation_refused = true;
    return nullptr;
  }
  unsigned char* grown = static_cast<unsigned char*>(std::realloc(old, size));
  if (grown != nullptr && size > old_size)
    std::memset(grown + old_size, 0, size - old_size);
  return grown;
}

}  // namespace

void limit_decoder_memory(std::size_t bytes) {
  allocation_limit = bytes;
  allocation_refused = false;
}

bool decoder_memory_exceeded() { return allocation_refused; }

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// Larger than any side a bitmap can have, so that the program's own check
// names the limit; far below the sides whose products overflow an int.
#define STBI_MAX_DIMENSIONS (1 << 24)
#define STBI_MALLOC(size) limited_malloc(size)
#define STBI_REALLOC_SIZED(pointer, old_size, size) \
  limited_realloc(pointer, old_size, size)
#define STBI_FREE(pointer) std::free(pointer)
#include <stb_image.h>
