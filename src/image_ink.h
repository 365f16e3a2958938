// SPDX-License-Identifier: MIT
// Whether a mono conversion shows anything: an image whose pixels all came
// out alike (no ink, or nothing but ink) is most often a threshold or a
// transparency that does not suit it.
#ifndef VORNIX_IMAGE_INK_H_
#define VORNIX_IMAGE_INK_H_

#include "bitmap.h"
#include "image.h"

// For `bitmap` laid out by `options` (a mono layout, whose bits past each
// row or page are 0): null when it has both ink and paper, or when the
// layout is no mono one or there are no pixels; else the warning to give,
// saying what to try.
const char* mono_ink_warning(const Bitmap& bitmap, const ImageOptions& options);

#endif  // VORNIX_IMAGE_INK_H_
