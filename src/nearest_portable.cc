// SPDX-License-Identifier: MIT
// The table of the near search, and the search in plain C++.
#include <cstdint>

#include "nearest.h"
#include "palette.h"

void start_near_table(const Palette& palette, NearTable& table) {
  table.groups = (palette.count + kNearGroup - 1) / kNearGroup;
  for (int i = 0; i < table.groups * kNearGroup; ++i) {
    // The places past the palette repeat the first entry, which is
    // never further than the nearest and wins its ties.
    const int entry = i < palette.count ? i : 0;
    const auto channel = [&](int c) {
      return static_cast<std::int16_t>(palette.channels[c][entry]);
    };
    table.red_green[2 * i] = channel(0);
    table.red_green[2 * i + 1] = channel(1);
    table.blue_alpha[2 * i] = channel(2);
    table.blue_alpha[2 * i + 1] = channel(3);
    table.index[i] = entry;
  }
  table.count = palette.count;
}

int near_entry_portable(const NearTable& table, int r, int g, int b, int a) {
  std::int32_t least = 0;
  int best = 0;
  for (int i = 0; i < table.count; ++i) {
    const int dr = r - table.red_green[2 * i];
    const int dg = g - table.red_green[2 * i + 1];
    const int db = b - table.blue_alpha[2 * i];
    const int da = a - table.blue_alpha[2 * i + 1];
    const std::int32_t distance = dr * dr + dg * dg + db * db + da * da;
    if (i == 0 || distance < least) {
      least = distance;
      best = i;
    }
  }
  return best;
}
