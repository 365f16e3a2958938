// SPDX-License-Identifier: MIT
// Throughput of the block writer on full records, in bytes of input data per
// second. The output goes to /dev/null, so the figure is the formatting and
// the stdio handover, not the disk.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "bitmap.h"

namespace {

void fill_random(Bitmap& bitmap, int size) {
  std::mt19937 random(12345);
  bitmap.width = 256;
  bitmap.height = 1024;
  bitmap.size = static_cast<std::uint16_t>(size);
  for (int i = 0; i < size; ++i)
    bitmap.data[i] = static_cast<unsigned char>(random());
}

void BM_WriteBlock(benchmark::State& state) {
  static Bitmap bitmap;
  fill_random(bitmap, static_cast<int>(state.range(0)));
  std::FILE* out = std::fopen("/dev/null", "w");
  if (out == nullptr) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  int index = 0;
  for (auto _ : state) write_block(out, index++ & 0xff, bitmap);
  std::fclose(out);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_WriteBlock)
    ->Arg(kDataLimit)
    ->Arg(8192)
    ->Arg(4096)
    ->Arg(2048)
    ->Arg(1000)
    ->Arg(8);

}  // namespace

BENCHMARK_MAIN();
