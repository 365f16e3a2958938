// SPDX-License-Identifier: MIT
// The resampler, stb_image_resize (Debian's libstb-dev), built into this
// unit alone. Its arithmetic is in float: the build compiles this unit
// without contraction into fused multiply-adds and, on 32-bit x86, with
// SSE arithmetic, so that every platform gives the same bytes.
#include "image_transform.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image_resize.h>

bool resample_pixels(const Pixels& pixels, unsigned char* out, int width,
                     int height) {
  // Alpha channel 3 with no flags: the colours are weighted by alpha while
  // filtering (premultiplied) and divided back after. Catmull-Rom both ways:
  // it interpolates, so a side kept at its length is kept exactly.
  return stbir_resize_uint8_generic(
             pixels.rgba, pixels.width, pixels.height, pixels.width * 4, out,
             width, height, width * 4, 4, 3, 0, STBIR_EDGE_CLAMP,
             STBIR_FILTER_CATMULLROM, STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}
