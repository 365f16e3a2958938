// SPDX-License-Identifier: MIT
#include <cstring>

#include "encode.h"

namespace {

// The format's end rules: the last kLastLiterals bytes are literals, and a
// match starts no later than kMatchLimit bytes before the end.
constexpr std::size_t kLastLiterals = 5;
constexpr std::size_t kMatchLimit = 12;
constexpr std::size_t kShortestMatch = 4;
constexpr std::size_t kFarthestOffset = 65535;

// At most 2^16 positions, one per hash of four bytes: a larger table finds
// few more matches in pixel data. A small input gets a table about its own
// size, which it fills in less time than a large one takes to clear.
constexpr int kLargestHashBits = 16;
constexpr int kSmallestHashBits = 8;

std::uint32_t read32(const unsigned char* p) {
  std::uint32_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

std::size_t hash(std::uint32_t four_bytes, int bits) {
  return (four_bytes * 2654435761u) >> (32 - bits);
}

// A length past 15 (or 15 exactly) goes on in bytes of 255 and a last one
// below it.
void put_length_rest(std::size_t length, std::vector<unsigned char>& out) {
  length -= 15;
  while (length >= 255) {
    out.push_back(255);
    length -= 255;
  }
  out.push_back(static_cast<unsigned char>(length));
}

void put_sequence(const unsigned char* literals, std::size_t literal_count,
                  std::size_t offset, std::size_t match_length,
                  std::vector<unsigned char>& out) {
  std::size_t match_code =
      match_length == 0 ? 0 : match_length - kShortestMatch;
  unsigned token = (literal_count < 15 ? literal_count : 15) << 4 |
                   (match_code < 15 ? match_code : 15);
  out.push_back(static_cast<unsigned char>(token));
  if (literal_count >= 15) put_length_rest(literal_count, out);
  out.insert(out.end(), literals, literals + literal_count);
  if (match_length == 0) return;
  out.push_back(static_cast<unsigned char>(offset & 0xff));
  out.push_back(static_cast<unsigned char>(offset >> 8));
  if (match_code >= 15) put_length_rest(match_code, out);
}

}  // namespace

void encode_lz4(const unsigned char* in, std::size_t size,
                std::vector<unsigned char>& out) {
  std::size_t anchor = 0;
  if (size > kMatchLimit) {
    int bits = kSmallestHashBits;
    while (bits < kLargestHashBits && (std::size_t{1} << bits) < size) ++bits;
    // Positions plus one, so that zero is an empty slot.
    std::vector<std::uint32_t> table(std::size_t{1} << bits, 0);
    const std::size_t last_start = size - kMatchLimit;
    const std::size_t match_end_limit = size - kLastLiterals;
    std::size_t at = 0;
    while (at < last_start) {
      std::uint32_t four = read32(in + at);
      std::size_t slot = hash(four, bits);
      std::size_t candidate = table[slot];
      table[slot] = static_cast<std::uint32_t>(at + 1);
      if (candidate == 0 || at - (candidate - 1) > kFarthestOffset ||
          read32(in + candidate - 1) != four) {
        ++at;
        continue;
      }
      std::size_t from = candidate - 1;
      // Matches reach back over literals that equal the bytes before them.
      while (at > anchor && from > 0 && in[at - 1] == in[from - 1]) {
        --at;
        --from;
      }
      std::size_t length = kShortestMatch;
      while (at + length < match_end_limit &&
             in[at + length] == in[from + length])
        ++length;
      put_sequence(in + anchor, at - anchor, at - from, length, out);
      // The positions inside the match go into the table too, sparsely:
      // the first two and the last two find most repeats in rows of pixels.
      std::size_t end = at + length;
      for (std::size_t p : {at + 1, at + 2, end - 2, end - 1}) {
        if (p + 4 <= size && p < last_start)
          table[hash(read32(in + p), bits)] = static_cast<std::uint32_t>(p + 1);
      }
      at = end;
      anchor = at;
    }
  }
  put_sequence(in + anchor, size - anchor, 0, 0, out);
}
