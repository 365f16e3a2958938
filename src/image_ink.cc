// SPDX-License-Identifier: MIT

#include "image_ink.h"

#include <bit>
#include <cstdint>

#include "layout_table.h"

// Counts the set bits of a laid-out ink bitmap and gives a warning when there are none or as many
// as there are pixels.
const char* mono_ink_warning(const Bitmap& bitmap,
                             const ImageOptions& options) {
  if (layout_row(options.layout.id).rule != PixelRule::kInk) return nullptr;
  const std::uint64_t pixels = std::uint64_t{bitmap.width} * bitmap.height;
  // Without this, no set bits and no pixels would match and give a warning.
  if (pixels == 0) return nullptr;
  // Padding bits are 0 whatever --invert says, so the set bits are the
  // pixels whose bit is 1.
  std::uint64_t ones = 0;
  for (std::size_t i = 0; i < bitmap.size; ++i) {
    ones += static_cast<unsigned>(std::popcount(bitmap.data[i]));
  }
  if (ones != 0 && ones != pixels) return nullptr;
  // --invert swaps the meaning of a bit: no bits set then means all ink, all bits set means no
  // ink.
  const bool no_ink = (ones == 0) != options.invert;
  return no_ink ? "no pixel is ink (each is as light as the threshold or "
                  "lighter, or transparent); try a higher --threshold, "
                  "--invert, or an image whose ink is opaque"
                : "every pixel is ink (each is darker than the threshold and "
                  "opaque); try a lower --threshold, --invert, or an image "
                  "whose background is transparent";
}
