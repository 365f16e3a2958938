// SPDX-License-Identifier: MIT

#include "dither.h"

namespace {

// The standard ordered-dither matrices.
constexpr int kBayer4[4][4] = {
    {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
constexpr int kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

}  // namespace

// Spreads the shifts evenly about zero, and division truncates toward zero: with kBayer4 and 2
// levels, entry 0 gives -3825 / 32 = -119 and entry 15 gives 119. levels must be at least 2, or
// the divisor is zero.
int bayer_offset(Dither dither, int x, int y, int levels) {
  const int n = dither == Dither::kBayer4 ? 4 : 8;
  const int m = n == 4 ? kBayer4[y % 4][x % 4] : kBayer8[y % 8][x % 8];
  return (2 * m + 1 - n * n) * 255 / (2 * n * n * (levels - 1));
}
