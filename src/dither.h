// SPDX-License-Identifier: MIT
// Dithering, in integers only so that every platform gives the same bytes.
#ifndef VORNIX_DITHER_H_
#define VORNIX_DITHER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image.h"

// The level index k of channel value `v` (which error may have pushed out
// of 0 to 255) among `levels` levels: clamp((v*(L-1) + 127) / 255, 0, L-1).
int level_index(int v, int levels);
// The 8-bit value level k stands for: k*255 / (L-1).
int level_value(int k, int levels);

// The ordered dither's shift of a channel with `levels` levels at (x, y):
// ((2*M + 1 - N*N) * 255) / (2*N*N*(L-1)), M the matrix's entry.
int bayer_offset(Dither dither, int x, int y, int levels);

// Quantizes every pixel of a width x height image in raster order into
// `values`. `work` holds `channels` (at most 3) values a pixel, the 8-bit
// channel values to aim at, and takes the diffused error; a pixel marked in
// `transparent` is quantized as it stands and neither takes nor gives
// error. An ordered dither shifts channel c by bayer_offset() for
// `levels[c]` levels. `quantize(pixel, v, level)` gives the value for the
// channels `v` and sets `level` to the channel values it stands for.
template <typename Quantize>
void dither_pixels(int width, int height, Dither dither, int channels,
                   const int* levels, std::vector<int>& work,
                   const std::vector<unsigned char>& transparent,
                   const Quantize& quantize, std::uint32_t* values) {
  const bool ordered = dither == Dither::kBayer4 || dither == Dither::kBayer8;
  const bool diffused =
      dither == Dither::kFloydSteinberg || dither == Dither::kAtkinson;
  // Adds `share` of channel c's error to the pixel at (x, y), if it is in
  // the image and takes error.
  auto give = [&](int x, int y, int c, int share) {
    if (x < 0 || x >= width || y >= height) return;
    const std::size_t at = static_cast<std::size_t>(y) * width + x;
    if (transparent[at] == 0) work[at * channels + c] += share;
  };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      int v[3] = {};
      int level[3] = {};
      for (int c = 0; c < channels; ++c) v[c] = work[i * channels + c];
      const bool still = transparent[i] != 0;
      if (ordered && !still) {
        for (int c = 0; c < channels; ++c)
          v[c] += bayer_offset(dither, x, y, levels[c]);
      }
      values[i] = quantize(i, v, level);
      if (!diffused || still) continue;
      for (int c = 0; c < channels; ++c) {
        const int e = v[c] - level[c];
        if (e == 0) continue;
        if (dither == Dither::kFloydSteinberg) {
          const int right = (7 * e) >> 4;
          const int below_left = (3 * e) >> 4;
          const int below = (5 * e) >> 4;
          give(x + 1, y, c, right);
          give(x - 1, y + 1, c, below_left);
          give(x, y + 1, c, below);
          give(x + 1, y + 1, c, e - right - below_left - below);
        } else {
          const int share = e >> 3;
          give(x + 1, y, c, share);
          give(x + 2, y, c, share);
          give(x - 1, y + 1, c, share);
          give(x, y + 1, c, share);
          give(x + 1, y + 1, c, share);
          give(x, y + 2, c, share);
        }
      }
    }
  }
}

#endif  // VORNIX_DITHER_H_
