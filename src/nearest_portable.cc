// SPDX-License-Identifier: MIT
// The table of the near search, and the search in plain C++.
#include <cstdint>

#include "nearest.h"
#include "palette.h"

namespace {

// Above every key of an entry: (4 * 511^2) << 8 | 255 is below 2^28.
constexpr std::int32_t kNeverNearest = 1 << 30;

}  // namespace

void start_near_table(const Palette& palette, NearTable& table) {
  table.groups = (palette.count + kNearGroup - 1) / kNearGroup;
  for (int i = 0; i < table.groups * kNearGroup; ++i) {
    const bool entry = i < palette.count;
    const auto channel = [&](int c) {
      return static_cast<std::int16_t>(entry ? palette.channels[c][i] : 0);
    };
    table.red_green[2 * i] = channel(0);
    table.red_green[2 * i + 1] = channel(1);
    table.blue_alpha[2 * i] = channel(2);
    table.blue_alpha[2 * i + 1] = channel(3);
    table.index[i] = entry ? i : kNeverNearest;
  }
}

int near_entry_portable(const NearTable& table, int r, int g, int b, int a) {
  std::int32_t least = kNeverNearest;
  for (int i = 0; i < table.groups * kNearGroup; ++i) {
    const int dr = r - table.red_green[2 * i];
    const int dg = g - table.red_green[2 * i + 1];
    const int db = b - table.blue_alpha[2 * i];
    const int da = a - table.blue_alpha[2 * i + 1];
    const std::int32_t key =
        (dr * dr + dg * dg + db * db + da * da) * 256 + table.index[i];
    if (key < least) least = key;
  }
  return least & 0xff;
}
