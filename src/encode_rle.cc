// SPDX-License-Identifier: MIT
#include <cstring>

#include "encode.h"

namespace {

constexpr std::size_t kLongestCount = 127;

// How many blocks from `at` on equal the one at `at`, up to kLongestCount.
std::size_t run_length(const unsigned char* in, std::size_t size,
                       std::size_t block, std::size_t at) {
  std::size_t count = 1;
  while (count < kLongestCount && at + (count + 1) * block <= size &&
         std::memcmp(in + at, in + at + count * block, block) == 0) {
    ++count;
  }
  return count;
}

}  // namespace

void encode_rle(const unsigned char* in, std::size_t size, std::size_t block,
                std::vector<unsigned char>& out) {
  // A run pays for its control byte once it spares one block: two equal
  // blocks of two bytes or more, three of one byte, since a run inside
  // literals costs the control byte of the literals after it too.
  const std::size_t shortest_run = block == 1 ? 3 : 2;
  std::size_t at = 0;
  while (at < size) {
    std::size_t run = run_length(in, size, block, at);
    if (run >= shortest_run) {
      out.push_back(static_cast<unsigned char>(run));
      out.insert(out.end(), in + at, in + at + block);
      at += run * block;
      continue;
    }
    std::size_t start = at;
    std::size_t count = 0;
    while (at < size && count < kLongestCount &&
           (count == 0 || run_length(in, size, block, at) < shortest_run)) {
      at += block;
      ++count;
    }
    out.push_back(static_cast<unsigned char>(0x80 | count));
    out.insert(out.end(), in + start, in + at);
  }
}
