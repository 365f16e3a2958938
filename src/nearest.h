// SPDX-License-Identifier: MIT
// The nearest palette entry of a colour close to the colour cube, where
// error diffusion leaves nearly all of them: every channel from kNearLow to
// kNearHigh, so that each difference from an entry fits 15 bits, the sum
// of two squares 31 and the squared RGBA distance 30.
#ifndef VORNIX_NEAREST_H_
#define VORNIX_NEAREST_H_

#include <cstdint>
#include <span>

#include "image.h"

struct Palette;

inline constexpr int kNearLow = 255 - 16383;
inline constexpr int kNearHigh = 16383;

inline bool is_near(int r, int g, int b, int a) {
  const auto in = [](int v) { return v >= kNearLow && v <= kNearHigh; };
  return in(r) && in(g) && in(b) && in(a);
}

// The entries in groups of four, as the searches read them: R, G of each
// entry in one row and B, A in the other, as 16-bit pairs, and each
// entry's index; the places past the palette repeat its first entry.
inline constexpr int kNearGroup = 4;
struct NearTable {
  int count;
  int groups;
  alignas(16) std::int16_t red_green[2 * kPaletteLimit];
  alignas(16) std::int16_t blue_alpha[2 * kPaletteLimit];
  alignas(16) std::int32_t index[kPaletteLimit];
};

void start_near_table(const Palette& palette, NearTable& table);

// The entry nearest to (r, g, b, a), which is_near().
using NearSearch = int (*)(const NearTable& table, int r, int g, int b, int a);

// Every search gives the same entry: one entry at a time, in plain C++.
int near_entry_portable(const NearTable& table, int r, int g, int b, int a);

// The fastest search that this build holds and this processor runs.
NearSearch near_search();

struct NamedNearSearch {
  const char* name;
  NearSearch search;
};
// Every search that this build holds and this processor runs, the portable
// one first: the tests check them all against the rule.
std::span<const NamedNearSearch> near_searches();

#endif  // VORNIX_NEAREST_H_
