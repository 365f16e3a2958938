// SPDX-License-Identifier: MIT
#include <cstring>

#include "encode.h"

namespace {

struct CompressionName {
  Compression compression;
  const char* name;
};

constexpr CompressionName kCompressions[] = {
    {Compression::kRle, "rle"},
    {Compression::kLz4, "lz4"},
};

// Shifting puts the low byte first whatever the host's byte order. Bits above 32 are dropped, so
// compress() checks both lengths first.
void put32(std::uint64_t value, unsigned char* out) {
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

bool parse_compression(const char* name, Compression& compression) {
  for (const CompressionName& entry : kCompressions) {
    if (std::strcmp(entry.name, name) == 0) {
      compression = entry.compression;
      return true;
    }
  }
  return false;
}

const char* compression_name(Compression compression) {
  for (const CompressionName& entry : kCompressions) {
    if (entry.compression == compression) return entry.name;
  }
  return "none";
}

bool compress(Compression method, const unsigned char* in, std::size_t size,
              std::size_t block, std::vector<unsigned char>& out) {
  // Zeros hold the header's place, as the stream's length is known only once the encoder has
  // appended to out. in must not point into out, which is overwritten here.
  out.assign(kContainerHeaderSize, 0);
  const std::uint64_t length_limit = 0xffffffffu;
  // The range of block is checked for LZ4 too, although encode_lz4() takes no block.
  if (block == 0 || block > 127 || size > length_limit ||
      method == Compression::kNone ||
      (method == Compression::kRle && size % block != 0)) {
    out.clear();
    return false;
  }
  if (method == Compression::kRle) {
    encode_rle(in, size, block, out);
  } else {
    encode_lz4(in, size, out);
  }
  const std::uint64_t stream_size = out.size() - kContainerHeaderSize;
  // Data that does not compress grows, so the stream can pass the limit even when size does not.
  if (stream_size > length_limit) {
    out.clear();
    return false;
  }
  // Six equal bytes in RLE blocks of 2 give a 3-byte stream, so the fields are 1, 3 and 6.
  put32(static_cast<std::uint64_t>(method), out.data());
  put32(stream_size, out.data() + 4);
  put32(size, out.data() + 8);
  return true;
}
