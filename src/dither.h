// SPDX-License-Identifier: MIT
// Dithering, in integers only so that every platform gives the same bytes.
#ifndef VORNIX_DITHER_H_
#define VORNIX_DITHER_H_

#include <algorithm>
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

namespace dither_detail {

// Error diffusion keeps the error given to the rows ahead, three rows of
// `width` plus two columns each side, so that a share for a place outside
// the image falls into a margin or a row that is never read.
inline constexpr int kMargin = 2;

template <Dither kDither, int kChannels, typename Source, typename Quantize>
void dither_image(int width, int height, const int* levels,
                  const Source& source, const Quantize& quantize,
                  std::uint32_t* values) {
  constexpr bool kOrdered =
      kDither == Dither::kBayer4 || kDither == Dither::kBayer8;
  constexpr bool kDiffused =
      kDither == Dither::kFloydSteinberg || kDither == Dither::kAtkinson;
  constexpr int kSide = kDither == Dither::kBayer4 ? 4 : 8;
  int offsets[kChannels][8][8] = {};
  if (kOrdered) {
    for (int c = 0; c < kChannels; ++c) {
      for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x)
          offsets[c][y][x] = bayer_offset(kDither, x, y, levels[c]);
      }
    }
  }
  const std::size_t stride =
      (static_cast<std::size_t>(width) + 2 * kMargin) * kChannels;
  std::vector<int> errors(kDiffused ? 3 * stride : 0);
  std::size_t i = 0;
  for (int y = 0; y < height; ++y) {
    int* here = nullptr;
    int* next = nullptr;
    int* after = nullptr;
    if (kDiffused) {
      here = errors.data() + static_cast<std::size_t>(y % 3) * stride +
             kMargin * kChannels;
      next = errors.data() + static_cast<std::size_t>((y + 1) % 3) * stride +
             kMargin * kChannels;
      after = errors.data() + static_cast<std::size_t>((y + 2) % 3) * stride +
              kMargin * kChannels;
    }
    for (int x = 0; x < width; ++x, ++i) {
      int v[3] = {};
      int level[3] = {};
      const bool still = source(i, v);
      if (kOrdered && !still) {
        for (int c = 0; c < kChannels; ++c)
          v[c] += offsets[c][y % kSide][x % kSide];
      }
      if (kDiffused && !still) {
        for (int c = 0; c < kChannels; ++c) v[c] += here[x * kChannels + c];
      }
      values[i] = quantize(i, v, level);
      if (!kDiffused || still) continue;
      for (int c = 0; c < kChannels; ++c) {
        const int e = v[c] - level[c];
        const int at = x * kChannels + c;
        if (kDither == Dither::kFloydSteinberg) {
          const int right = (7 * e) >> 4;
          const int below_left = (3 * e) >> 4;
          const int below = (5 * e) >> 4;
          here[at + kChannels] += right;
          next[at - kChannels] += below_left;
          next[at] += below;
          next[at + kChannels] += e - right - below_left - below;
        } else {
          const int share = e >> 3;
          here[at + kChannels] += share;
          here[at + 2 * kChannels] += share;
          next[at - kChannels] += share;
          next[at] += share;
          next[at + kChannels] += share;
          after[at] += share;
        }
      }
    }
    // The row done is the one two rows ahead next.
    if (kDiffused) {
      std::fill(here - kMargin * kChannels, here - kMargin * kChannels + stride,
                0);
    }
  }
}

template <int kChannels, typename Source, typename Quantize>
void dither_by_mode(int width, int height, Dither dither, const int* levels,
                    const Source& source, const Quantize& quantize,
                    std::uint32_t* values) {
  switch (dither) {
    case Dither::kFloydSteinberg:
      dither_image<Dither::kFloydSteinberg, kChannels>(
          width, height, levels, source, quantize, values);
      break;
    case Dither::kAtkinson:
      dither_image<Dither::kAtkinson, kChannels>(width, height, levels, source,
                                                 quantize, values);
      break;
    case Dither::kBayer4:
      dither_image<Dither::kBayer4, kChannels>(width, height, levels, source,
                                               quantize, values);
      break;
    case Dither::kBayer8:
      dither_image<Dither::kBayer8, kChannels>(width, height, levels, source,
                                               quantize, values);
      break;
    default:
      dither_image<Dither::kNone, kChannels>(width, height, levels, source,
                                             quantize, values);
      break;
  }
}

}  // namespace dither_detail

// Quantizes every pixel of a width x height image in raster order into
// `values`, with `channels` (1 or 3) channels a pixel. `source(pixel, v)`
// sets `v` to the 8-bit channel values to aim at and says whether the
// pixel is transparent; the diffused error is added to them, and a
// transparent pixel is quantized as it stands and neither takes nor gives
// error. An ordered dither shifts channel c by bayer_offset() for
// `levels[c]` levels. `quantize(pixel, v, level)` gives the value for the
// channels `v` and sets `level` to the channel values it stands for.
template <typename Source, typename Quantize>
void dither_pixels(int width, int height, Dither dither, int channels,
                   const int* levels, const Source& source,
                   const Quantize& quantize, std::uint32_t* values) {
  if (channels == 1) {
    dither_detail::dither_by_mode<1>(width, height, dither, levels, source,
                                     quantize, values);
  } else {
    dither_detail::dither_by_mode<3>(width, height, dither, levels, source,
                                     quantize, values);
  }
}

#endif  // VORNIX_DITHER_H_
