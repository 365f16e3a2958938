// SPDX-License-Identifier: MIT
// Fuzz target: the shipped decoders (include/vornix_*.h) on arbitrary
// streams, and the encoders' containers decoded whole and cut. The first
// byte picks the method, the block of RLE (1 to 4 bytes) and the path; the
// next two the output's capacity, or where to cut. Every buffer is exactly
// as long as it says, so that AddressSanitizer sees a byte read or written
// outside it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "encode.h"
#include "vornix_lz4.h"
#include "vornix_rle.h"

namespace {

using Bytes = std::vector<unsigned char>;

[[noreturn]] void fault(const char* what, std::size_t size) {
  std::fprintf(stderr, "%s (%zu bytes)\n", what, size);
  std::abort();
}

std::size_t decode(bool lz4, const Bytes& in, Bytes& out, std::size_t block) {
  return lz4 ? vornix_lz4_decode(in.data(), in.size(), out.data(), out.size())
             : vornix_rle_decode(in.data(), in.size(), out.data(), out.size(),
                                 block);
}

std::size_t unpack(bool lz4, const Bytes& in, Bytes& out, std::size_t block) {
  return lz4 ? vornix_lz4_unpack(in.data(), in.size(), out.data(), out.size())
             : vornix_rle_unpack(in.data(), in.size(), out.data(), out.size(),
                                 block);
}

constexpr std::size_t kError = static_cast<std::size_t>(-1);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes,
                                      std::size_t size) {
  if (size < 3) return 0;
  const bool lz4 = (bytes[0] & 1) != 0;
  const std::size_t block = 1 + (bytes[0] >> 1 & 3);
  const bool round_trip = (bytes[0] & 8) != 0;
  const std::size_t number = std::size_t{bytes[1]} | std::size_t{bytes[2]} << 8;
  Bytes data(bytes + 3, bytes + size);

  if (!round_trip) {
    // Arbitrary bytes as a stream and as a container.
    Bytes out(number);
    std::size_t written = decode(lz4, data, out, block);
    if (written != kError && written > out.size())
      fault("wrote more than the capacity", data.size());
    written = unpack(lz4, data, out, block);
    if (written != kError && written > out.size())
      fault("unpacked more than the capacity", data.size());
    return 0;
  }

  data.resize(data.size() / block * block);
  Bytes container;
  if (!compress(lz4 ? Compression::kLz4 : Compression::kRle, data.data(),
                data.size(), block, container)) {
    fault("not compressed", data.size());
  }
  Bytes out(data.size());
  if (unpack(lz4, container, out, block) != data.size() || out != data)
    fault("the container does not give back the data", data.size());
  // One byte less room fails, as does the container cut anywhere, whether
  // its stream length says so or not.
  if (!data.empty()) {
    Bytes smaller(data.size() - 1);
    if (unpack(lz4, container, smaller, block) != kError)
      fault("unpacked into too small a buffer", data.size());
  }
  std::size_t cut = number % container.size();
  Bytes cut_container(container.begin(),
                      container.begin() + static_cast<std::ptrdiff_t>(cut));
  if (unpack(lz4, cut_container, out, block) != kError)
    fault("a cut container was taken", data.size());
  if (cut >= kContainerHeaderSize) {
    std::size_t stream = cut - kContainerHeaderSize;
    for (int i = 0; i < 4; ++i)
      cut_container[4 + i] = static_cast<unsigned char>(stream >> (8 * i));
    if (unpack(lz4, cut_container, out, block) != kError)
      fault("a cut stream was taken", data.size());
  }
  return 0;
}
