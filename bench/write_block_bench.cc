// SPDX-License-Identifier: MIT
// Throughput of the block writer on records of several sizes, and of each
// body formatter alone on full records, in bytes of input data per second.
// The writer's output goes to /dev/null, so its figure is the formatting and
// the handover to the system, not the disk.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "bitmap.h"
#include "output.h"
#include "put_body.h"

namespace {

// Many different records, as a run over many files has them: the same
// record again and again would leave every table warm.
constexpr int kRecords = 64;

std::vector<Bitmap>& records(int size) {
  static std::vector<Bitmap> bitmaps(kRecords);
  std::mt19937 random(12345);
  for (Bitmap& bitmap : bitmaps) {
    bitmap.width = 256;
    bitmap.height = 1024;
    bitmap.size = static_cast<std::uint16_t>(size);
    for (int i = 0; i < size; ++i)
      bitmap.data[i] = static_cast<unsigned char>(random());
  }
  return bitmaps;
}

void BM_WriteBlock(benchmark::State& state) {
  const auto size = static_cast<int>(state.range(0));
  const std::vector<Bitmap>& bitmaps = records(size);
  Output out;
  if (!begin_output(out, "/dev/null")) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  int index = 0;
  for (auto _ : state) {
    write_block(out, index, bitmaps[index % kRecords]);
    ++index;
  }
  flush_blocks(out);
  commit_output(out);
  state.SetBytesProcessed(state.iterations() * size);
}

BENCHMARK(BM_WriteBlock)
    ->Arg(kDataLimit)
    ->Arg(8192)
    ->Arg(4096)
    ->Arg(2048)
    ->Arg(1000)
    ->Arg(64)
    ->Arg(8);

void BM_PutBody(benchmark::State& state, BodyFormatter format) {
  const std::vector<Bitmap>& bitmaps = records(kDataLimit);
  static std::vector<char> text(kBodyCapacity + kBodySlack);
  int record = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        format(text.data(), bitmaps[record].data, kDataLimit));
    benchmark::ClobberMemory();
    record = (record + 1) % kRecords;
  }
  state.SetBytesProcessed(state.iterations() * kDataLimit);
}

int register_formatters() {
  for (const NamedBodyFormatter& formatter : body_formatters()) {
    benchmark::RegisterBenchmark(
        (std::string("BM_PutBody/") + formatter.name).c_str(), BM_PutBody,
        formatter.format);
  }
  return 0;
}

const int registered = register_formatters();

}  // namespace

BENCHMARK_MAIN();
