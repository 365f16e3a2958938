// SPDX-License-Identifier: MIT
// The resampler, stb_image_resize (Debian's libstb-dev), built into this
// unit alone. Its arithmetic is in float: the build compiles this unit
// without contraction into fused multiply-adds and, on 32-bit x86, with
// SSE arithmetic, so that every platform gives the same bytes.
#include "image_transform.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

bool resample_pixels(const Pixels& pixels, const Resample& r,
                     unsigned char* out) {
  // Alpha channel 3 with no flags: the colours are weighted by alpha while
  // filtering (premultiplied) and divided back after. Catmull-Rom both ways:
  // it interpolates, so a side kept at its length is kept exactly. The scale
  // is the one the resampler takes for the whole image; the shift moves its
  // output window, so a window gives the same bytes as the whole image cut.
  return stbir_resize_subpixel(
             pixels.rgba, pixels.width, pixels.height, pixels.width * 4, out,
             r.width, r.height, r.width * 4, STBIR_TYPE_UINT8, 4, 3, 0,
             STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM,
             STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr,
             static_cast<float>(r.scaled_width) /
                 static_cast<float>(pixels.width),
             static_cast<float>(r.scaled_height) /
                 static_cast<float>(pixels.height),
             static_cast<float>(r.x), static_cast<float>(r.y)) != 0;
}
