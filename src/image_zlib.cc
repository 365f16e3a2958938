// SPDX-License-Identifier: MIT
// A walk through a zlib stream that decodes its Huffman codes but keeps no
// output: enough to count its blocks and the bytes it gives, which is what
// the decoding library's work follows (it builds its tables anew for every
// block, even for the fixed codes: a block of 10 bits costs it as much as
// a row of pixels).
#include <bit>
#include <cstdint>
#include <cstring>

#include "image_check.h"

namespace {

// The stream's bits, least significant first: `count` of them in
// `buffer`, the bytes before `at` taken. Above them the buffer holds the
// stream's next bits or, past its end, zeros.
struct BitReader {
  const unsigned char* bytes;
  std::size_t size;
  std::size_t at;
  std::uint64_t buffer;
  int count;
  bool past_end;
};

// refill() near the end of the data, a byte at a time.
void refill_end(BitReader& in) {
  while (in.count <= 56 && in.at < in.size) {
    in.buffer |= std::uint64_t{in.bytes[in.at++]} << in.count;
    in.count += 8;
  }
}

// Fills the buffer to 56 bits or more, or with all the data left. Eight
// bytes at a time where the data has them: the bits past the whole bytes
// taken are the stream's own, which the next fill puts there again.
inline void refill(BitReader& in) {
  if (in.size - in.at < 8) {
    refill_end(in);
    return;
  }
  std::uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, in.bytes + in.at, sizeof word);
  } else {
    for (int i = 0; i < 8; ++i)
      word |= std::uint64_t{in.bytes[in.at + i]} << (8 * i);
  }
  in.buffer |= word << in.count;
  in.at += static_cast<std::size_t>((63 - in.count) >> 3);
  in.count |= 56;
}

// The next `need` bits (at most 32); 0 and past_end set where the data
// ends first.
unsigned read_bits(BitReader& in, int need) {
  if (in.count < need) {
    refill(in);
    if (in.count < need) {
      in.past_end = true;
      return 0;
    }
  }
  const auto value =
      static_cast<unsigned>(in.buffer & ((std::uint64_t{1} << need) - 1));
  in.buffer >>= need;
  in.count -= need;
  return value;
}

// A canonical Huffman code: how many codes each length has, the symbols in
// the order of their codes, and for the codes of up to kFastBits bits the
// symbol and length by the next kFastBits bits of the stream (0 for none).
constexpr int kFastBits = 10;

struct Huffman {
  std::uint16_t count[16];
  std::uint16_t symbol[288];
  std::uint16_t fast[1 << kFastBits];
};

// False for a set of lengths that is no prefix code (over-subscribed).
bool build(Huffman& code, const unsigned char* lengths, int n) {
  for (auto& c : code.count) c = 0;
  for (auto& f : code.fast) f = 0;
  for (int i = 0; i < n; ++i) ++code.count[lengths[i]];
  if (code.count[0] == n) return true;
  int left = 1;
  for (int length = 1; length < 16; ++length) {
    left = 2 * left - code.count[length];
    if (left < 0) return false;
  }
  std::uint16_t offset[16];
  offset[1] = 0;
  for (int length = 1; length < 15; ++length) {
    offset[length + 1] =
        static_cast<std::uint16_t>(offset[length] + code.count[length]);
  }
  for (int i = 0; i < n; ++i) {
    if (lengths[i] != 0)
      code.symbol[offset[lengths[i]]++] = static_cast<std::uint16_t>(i);
  }
  // The codes in order, each given most significant bit first; the stream
  // holds them bit by bit, so the table is indexed by them reversed.
  unsigned next = 0;
  int index = 0;
  for (int length = 1; length <= kFastBits; ++length) {
    for (int i = 0; i < code.count[length]; ++i, ++index, ++next) {
      unsigned reversed = 0;
      for (int b = 0; b < length; ++b)
        reversed |= (next >> b & 1) << (length - 1 - b);
      for (unsigned f = reversed; f < (1u << kFastBits); f += 1u << length) {
        code.fast[f] =
            static_cast<std::uint16_t>(code.symbol[index] | length << 9);
      }
    }
    next <<= 1;
  }
  return true;
}

// decode() for a code the table does not give: a longer one, taken a bit
// at a time from the buffer, or one the data ends within (-1, past_end
// set); -1 too for a code the table does not have.
int decode_slow(BitReader& in, const Huffman& code) {
  const unsigned entry = code.fast[in.buffer & ((1u << kFastBits) - 1)];
  if (entry != 0) {
    in.past_end = true;
    return -1;
  }
  std::uint64_t bits = in.buffer;
  int value = 0;
  int first = 0;
  int index = 0;
  for (int length = 1; length < 16; ++length) {
    if (length > in.count) {
      in.past_end = true;
      return -1;
    }
    value |= static_cast<int>(bits & 1);
    bits >>= 1;
    const int count = code.count[length];
    if (value - count < first) {
      in.buffer >>= length;
      in.count -= length;
      return code.symbol[index + (value - first)];
    }
    index += count;
    first = (first + count) << 1;
    value <<= 1;
  }
  return -1;
}

// The next symbol, or -1 for a code the table does not have or one the
// data ends within. The codes of the table, most of the symbols of a
// stream, take a look-up and a shift.
inline int decode(BitReader& in, const Huffman& code) {
  if (in.count < 15) refill(in);
  const unsigned entry = code.fast[in.buffer & ((1u << kFastBits) - 1)];
  const int length = static_cast<int>(entry >> 9);
  if (entry == 0 || length > in.count) return decode_slow(in, code);
  in.buffer >>= length;
  in.count -= length;
  return static_cast<int>(entry & 511);
}

constexpr std::uint16_t kLengthBase[29] = {
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr unsigned char kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1,
                                            1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                            4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr unsigned char kDistanceExtra[30] = {
    0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The symbols of one block up to its end code; false where the data ends
// or breaks (the library says which). The reader and the count are the
// loop's own, so that they stay in registers: a count kept through a
// reference might be the buffer, for all the compiler knows.
bool walk_block(BitReader& in, const Huffman& lengths, const Huffman& distances,
                std::uint64_t& output) {
  BitReader bits = in;
  std::uint64_t given = 0;
  bool ended = false;
  for (;;) {
    // The run of literals the buffer holds whole, in registers: most of a
    // photo's stream.
    std::uint64_t buffer = bits.buffer;
    int count = bits.count;
    while (count >= 15) {
      const unsigned entry = lengths.fast[buffer & ((1u << kFastBits) - 1)];
      if (entry == 0 || (entry & 511) >= 256) break;
      const int length = static_cast<int>(entry >> 9);
      buffer >>= length;
      count -= length;
      ++given;
    }
    bits.buffer = buffer;
    bits.count = count;
    const int symbol = decode(bits, lengths);
    if (symbol < 0) break;
    if (symbol < 256) {
      ++given;
      continue;
    }
    if (symbol == 256) {
      ended = true;
      break;
    }
    const int index = symbol - 257;
    if (index >= 29) break;
    given += kLengthBase[index] + read_bits(bits, kLengthExtra[index]);
    const int distance = decode(bits, distances);
    if (distance < 0 || distance >= 30) break;
    read_bits(bits, kDistanceExtra[distance]);
    if (bits.past_end) break;
  }
  in = bits;
  output += given;
  return ended;
}

// The code lengths of a block with codes of its own.
bool read_dynamic(BitReader& in, Huffman& lengths, Huffman& distances) {
  const int literal_count = static_cast<int>(read_bits(in, 5)) + 257;
  const int distance_count = static_cast<int>(read_bits(in, 5)) + 1;
  const int code_count = static_cast<int>(read_bits(in, 4)) + 4;
  if (in.past_end || literal_count > 286 || distance_count > 30) return false;
  constexpr unsigned char kOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                        11, 4,  12, 3, 13, 2, 14, 1, 15};
  unsigned char code_lengths[19] = {};
  for (int i = 0; i < code_count; ++i)
    code_lengths[kOrder[i]] = static_cast<unsigned char>(read_bits(in, 3));
  Huffman code_code;
  if (in.past_end || !build(code_code, code_lengths, 19)) return false;
  unsigned char all[286 + 30] = {};
  int at = 0;
  while (at < literal_count + distance_count) {
    const int symbol = decode(in, code_code);
    if (symbol < 0) return false;
    if (symbol < 16) {
      all[at++] = static_cast<unsigned char>(symbol);
      continue;
    }
    unsigned char repeated = 0;
    int times;
    if (symbol == 16) {
      if (at == 0) return false;
      repeated = all[at - 1];
      times = 3 + static_cast<int>(read_bits(in, 2));
    } else if (symbol == 17) {
      times = 3 + static_cast<int>(read_bits(in, 3));
    } else {
      times = 11 + static_cast<int>(read_bits(in, 7));
    }
    if (in.past_end || at + times > literal_count + distance_count)
      return false;
    while (times-- > 0) all[at++] = repeated;
  }
  return build(lengths, all, literal_count) &&
         build(distances, all + literal_count, distance_count);
}

}  // namespace

void walk_zlib(const unsigned char* bytes, std::size_t size,
               std::uint64_t block_limit, ZlibWalk& walk) {
  walk = ZlibWalk{};
  if (size < 2 || (bytes[0] & 15) != 8 || (bytes[0] << 8 | bytes[1]) % 31 != 0)
    return;
  BitReader in{bytes, size, 2, 0, 0, false};
  Huffman fixed_lengths;
  Huffman fixed_distances;
  {
    unsigned char lengths[288];
    for (int i = 0; i < 288; ++i)
      lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    build(fixed_lengths, lengths, 288);
    for (auto& length : lengths) length = 5;
    build(fixed_distances, lengths, 30);
  }
  Huffman lengths;
  Huffman distances;
  for (;;) {
    // Once the rest of the data cannot hold enough blocks with codes to
    // pass the limit, the walk is done.
    const std::uint64_t bits_left =
        std::uint64_t{in.size - in.at} * 8 + static_cast<unsigned>(in.count);
    if (walk.coded_blocks + bits_left / kShortestCodedBlock <= block_limit)
      return;
    const bool last = read_bits(in, 1) != 0;
    const unsigned type = read_bits(in, 2);
    if (in.past_end) return;
    ++walk.blocks;
    if (type == 0) {
      // The block's length starts at the next whole byte: the whole bytes
      // the buffer holds are not yet read.
      in.at -= static_cast<std::size_t>(in.count >> 3);
      in.buffer = 0;
      in.count = 0;
      if (in.size - in.at < 4) return;
      const std::size_t length = in.bytes[in.at] | in.bytes[in.at + 1] << 8;
      in.at += 4;
      if (in.size - in.at < length) return;
      in.at += length;
      walk.output += length;
    } else if (type == 3) {
      return;
    } else {
      if (++walk.coded_blocks > block_limit) return;
      if (type == 2 && !read_dynamic(in, lengths, distances)) return;
      if (!walk_block(in, type == 1 ? fixed_lengths : lengths,
                      type == 1 ? fixed_distances : distances, walk.output)) {
        return;
      }
    }
    if (last) return;
  }
}
