// SPDX-License-Identifier: MIT
// The transforms of decoded pixels (see ImageTransform for their order).
#ifndef VORNIX_IMAGE_TRANSFORM_H_
#define VORNIX_IMAGE_TRANSFORM_H_

#include <cstddef>
#include <cstdint>

#include "image.h"

// The EXIF orientation (1 to 8) a JPEG file's APP1 segment gives, 1 when
// it has none or the segment is damaged; every read is bounds-checked.
int jpeg_orientation(const unsigned char* bytes, std::size_t size);

// The sides the transforms give a width x height image of `orientation`.
// False with a message when the crop does not lie within the image.
bool transformed_size(const ImageTransform& transform, int orientation,
                      std::uint64_t width, std::uint64_t height,
                      std::uint64_t& out_width, std::uint64_t& out_height,
                      char* message, std::size_t message_size);

// Whether the transforms may make the pixels fewer than the image's.
bool transforms_shrink(const ImageTransform& transform);

// Whether the transforms move or change any pixel of an image that needs
// no orienting.
bool transforms_move(const ImageTransform& transform);

// Applies the transforms to `pixels`, whose buffer it replaces. False with
// a message when memory runs out.
bool transform_pixels(Pixels& pixels, const ImageTransform& transform,
                      int orientation, char* message, std::size_t message_size);

// A resampling: the image scaled to scaled_width x scaled_height, of which
// the window width x height at x, y is made.
struct Resample {
  int scaled_width, scaled_height;
  int x, y;
  int width, height;
};

// Resamples `pixels` into `out`, the window's RGBA pixels, with
// alpha-weighted Catmull-Rom filtering (image_resize.cc). Only the window
// is computed, so a window of a huge scaling costs what the window does.
// False when memory runs out.
bool resample_pixels(const Pixels& pixels, const Resample& resample,
                     unsigned char* out);

#endif  // VORNIX_IMAGE_TRANSFORM_H_
