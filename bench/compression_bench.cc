// SPDX-License-Identifier: MIT
// Compression of a set of raw pixel data files, each compressed on its own
// as vornix-image does: the sizes and encode times of RLE and LZ4, and the
// decoding speed of the shipped decoders. One line for the set.
//   compression_bench NAME BLOCK ROUNDS FILE...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "encode.h"
#include "vornix_lz4.h"
#include "vornix_rle.h"

namespace {

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes its own copy, so sorting leaves the caller's order alone. An even count gives the upper of
// the two middle values: 4 rounds pick index 2, the third smallest. The vector must not be empty.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 5) {
    std::fputs("usage: compression_bench NAME BLOCK ROUNDS FILE...\n", stderr);
    return 1;
  }
  const char* name = argv[1];
  // The RLE decoder accepts blocks of 1 to 127 bytes only; text that is not a number parses as 0.
  const std::size_t block = std::strtoul(argv[2], nullptr, 10);
  // At least one round, since median() needs a value to pick; atoi gives 0 for text without a
  // number.
  const int rounds = std::max(1, std::atoi(argv[3]));
  std::vector<Bytes> files;
  std::size_t raw_total = 0;
  for (int i = 4; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(in),
                       std::istreambuf_iterator<char>());
    raw_total += files.back().size();
  }
  std::printf("%-28s %9zu raw bytes in %zu file(s), blocks of %zu\n", name,
              raw_total, files.size(), block);
  for (Compression method : {Compression::kRle, Compression::kLz4}) {
    // Kept across the rounds, one container per file, so the sizes summed at the end are those of
    // the last round.
    std::vector<Bytes> containers(files.size());
    std::vector<double> encode_times;
    std::vector<double> decode_times;
    Bytes out;
    for (int round = 0; round < rounds; ++round) {
      Clock::time_point start = Clock::now();
      for (std::size_t f = 0; f < files.size(); ++f) {
        if (!compress(method, files[f].data(), files[f].size(), block,
                      containers[f])) {
          std::fprintf(stderr, "%s: file %zu is not whole blocks\n", name, f);
          return 1;
        }
      }
      encode_times.push_back(seconds_since(start));
      // Each container decoded many times, so that the timer sees more
      // than its own resolution.
      const int repeats = 20;
      start = Clock::now();
      for (int r = 0; r < repeats; ++r) {
        for (std::size_t f = 0; f < files.size(); ++f) {
          // The decoder gets exactly the raw size as its capacity, so a stream that would write
          // more fails instead of growing the output.
          out.resize(files[f].size());
          // Only RLE needs the block size, as its counts are in blocks; LZ4 lengths and offsets
          // are in bytes.
          std::size_t written =
              method == Compression::kRle
                  ? vornix_rle_unpack(containers[f].data(),
                                      containers[f].size(), out.data(),
                                      out.size(), block)
                  : vornix_lz4_unpack(containers[f].data(),
                                      containers[f].size(), out.data(),
                                      out.size());
          // A decoder error is (size_t)-1, which no file size equals, so the first test catches it
          // before the bytes are compared.
          if (written != files[f].size() || out != files[f]) {
            std::fprintf(stderr, "%s: file %zu does not round trip\n", name, f);
            return 1;
          }
        }
      }
      // Seconds for one pass over the whole set.
      decode_times.push_back(seconds_since(start) / repeats);
    }
    std::size_t stored = 0;
    // Includes each container's 12-byte header.
    for (const Bytes& container : containers) stored += container.size();
    // Both speeds count raw bytes, not compressed ones: 2,000,000 raw bytes at a median of 4 ms
    // give 2.0 / 0.004 = 500 MB/s.
    const double megabytes = static_cast<double>(raw_total) / 1e6;
    std::printf(
        "  vornix %-4s %9zu bytes (%5.1f %% of raw), encode %8.3f ms "
        "(%7.1f MB/s), decode %7.1f MB/s\n",
        compression_name(method), stored,
        100.0 * static_cast<double>(stored) / static_cast<double>(raw_total),
        median(encode_times) * 1e3, megabytes / median(encode_times),
        megabytes / median(decode_times));
  }
  return 0;
}
