// SPDX-License-Identifier: MIT
// The size checks made from an image's header before it is decoded, and
// the plan of the bitmaps one image gives: the whole, cells or strips.
#include <cstdio>

#include "image.h"
#include "image_limits.h"
#include "image_transform.h"
#include "layout_table.h"

namespace {

using ull = unsigned long long;

// True means refusal here, the opposite of the planners' own results: the caller fails at once,
// with the message already written. Running it before a count is narrowed to int keeps that cast
// in range.
bool too_many_parts(std::uint64_t count, const char* what, char* message,
                    std::size_t message_size) {
  if (count <= static_cast<std::uint64_t>(kPartLimit)) return false;
  std::snprintf(message, message_size,
                "%llu %s, more than the %d bitmaps one image may give",
                static_cast<ull>(count), what, kPartLimit);
  return true;
}

bool plan_tiles(const ImageOptions& options, std::uint64_t width,
                std::uint64_t height, PartPlan& plan, char* message,
                std::size_t message_size) {
  const ImageParts& parts = options.parts;
  const auto w = static_cast<std::uint64_t>(parts.tile_width);
  const auto h = static_cast<std::uint64_t>(parts.tile_height);
  // Both tile sides must be nonzero by now, as they are divisors here and below. A partial cell at
  // the right or bottom edge is refused, not cropped.
  if (width % w != 0 || height % h != 0) {
    std::snprintf(message, message_size,
                  "%llu x %llu pixels are not a whole number of %llu x %llu "
                  "cells",
                  static_cast<ull>(width), static_cast<ull>(height),
                  static_cast<ull>(w), static_cast<ull>(h));
    return false;
  }
  if (!check_bitmap_size(w, h, "a cell of ", options.layout,
                         pixel_data_limit(options), message, message_size)) {
    return false;
  }
  const std::uint64_t cells = (width / w) * (height / h);
  const auto first = static_cast<std::uint64_t>(parts.first);
  // A count of zero or less asks for every cell from the first one on: a 96 x 32 sheet of 16 x 16
  // cells has 12, so first 5 gives 7. A first cell past the end gives 0, not a wrapped unsigned
  // difference, and is refused just below.
  const std::uint64_t count = parts.count > 0
                                  ? static_cast<std::uint64_t>(parts.count)
                                  : (first < cells ? cells - first : 0);
  if (first + count > cells || count == 0) {
    // With a count of 0 the range is shown as the first cell alone, since first + 0 - 1 would name
    // the cell before it, or wrap at cell 0.
    std::snprintf(message, message_size,
                  "cells %llu to %llu asked for, but the sheet has %llu "
                  "(0 to %llu)",
                  static_cast<ull>(first),
                  static_cast<ull>(count > 0 ? first + count - 1 : first),
                  static_cast<ull>(cells), static_cast<ull>(cells - 1));
    return false;
  }
  if (too_many_parts(count, "cells", message, message_size)) return false;
  plan.count = static_cast<int>(count);
  plan.part_width = parts.tile_width;
  plan.part_height = parts.tile_height;
  plan.columns = static_cast<int>(width / w);
  plan.first = parts.first;
  return true;
}

bool plan_strips(Layout layout, std::uint64_t width, std::uint64_t height,
                 PartPlan& plan, char* message, std::size_t message_size) {
  // Whole pages of 8 rows in mono-pages, whole rows elsewhere; as many as
  // fit a bitmap uncompressed, so that the count follows from the sides
  // alone, compressed or not.
  const std::uint64_t step =
      layout_row(layout.id).packing == Packing::kPages ? 8 : 1;
  // An image shorter than one page is checked at its real height, 5 rows and not 8.
  const std::uint64_t first_rows = height < step ? height : step;
  // The loop below starts from one step without measuring it, so the smallest strip has to pass
  // here.
  if (!check_bitmap_size(width, first_rows, "a strip of ", layout, kDataLimit,
                         message, message_size)) {
    return false;
  }
  // The rows a strip takes: the most whole steps whose bytes fit.
  std::uint64_t rows = step;
  while (rows + step <= height && layout_size(layout, width, rows + step) <=
                                      static_cast<std::uint64_t>(kDataLimit)) {
    rows += step;
  }
  // Only an image shorter than one step can have rows above its height: 5 rows in pages of 8
  // become one strip of 5.
  if (rows >= height) rows = height;
  // Rounds up, so that a shorter last strip is counted: 100 rows in strips of 40 give (100 + 39) /
  // 40 = 3.
  const std::uint64_t count = (height + rows - 1) / rows;
  if (too_many_parts(count, "strips", message, message_size)) return false;
  plan.count = static_cast<int>(count);
  plan.part_width = static_cast<int>(width);
  plan.part_height = static_cast<int>(rows);
  return true;
}

}  // namespace

// The index counts from 0 within the plan and is not checked against its count. The last value
// returned is the part's number in the source, which for cells includes the plan's first.
PartRect part_rect(const PartPlan& plan, int index) {
  if (plan.kind == PartKind::kFrames) {
    return {0, index * plan.part_height, plan.part_width, plan.part_height,
            index};
  }
  if (plan.kind == PartKind::kTiles) {
    // Cells are numbered row by row: with 6 columns of 16 x 16 cells and first 5, index 2 is cell
    // 7, at x 16, y 16.
    const int cell = plan.first + index;
    return {cell % plan.columns * plan.part_width,
            cell / plan.columns * plan.part_height, plan.part_width,
            plan.part_height, cell};
  }
  if (plan.kind == PartKind::kStrips) {
    const int y = index * plan.part_height;
    // The last strip takes what is left: of 100 rows in strips of 40, index 2 starts at 80 and has
    // 20.
    const int rows =
        plan.height - y < plan.part_height ? plan.height - y : plan.part_height;
    return {0, y, plan.width, rows, index};
  }
  return {0, 0, plan.width, plan.height, 0};
}

// The sides are those after the transform. The plan is filled in before the checks run, so its
// contents count only when this returns true.
bool plan_parts(const ImageOptions& options, std::uint64_t width,
                std::uint64_t height, PartPlan& plan, char* message,
                std::size_t message_size) {
  // Clears what an earlier plan left, as each kind sets only some of the fields.
  plan = PartPlan{};
  plan.kind = options.parts.kind;
  plan.width = static_cast<int>(width);
  plan.height = static_cast<int>(height);
  plan.part_width = plan.width;
  plan.part_height = plan.height;
  switch (options.parts.kind) {
    case PartKind::kTiles:
      return plan_tiles(options, width, height, plan, message, message_size);
    case PartKind::kStrips:
      return plan_strips(options.layout, width, height, plan, message,
                         message_size);
    default:  // the whole, or each frame (counted from the file)
      return check_bitmap_size(width, height, "", options.layout,
                               pixel_data_limit(options), message,
                               message_size);
  }
}

bool check_image_size(std::uint64_t width, std::uint64_t height,
                      int orientation, const ImageOptions& options,
                      char* message, std::size_t message_size) {
  // Refused before any planning, because a height of 0 would leave the strip planner dividing by 0
  // rows.
  if (width == 0 || height == 0) {
    std::snprintf(message, message_size,
                  "the image has no pixels (%llu x %llu)",
                  static_cast<ull>(width), static_cast<ull>(height));
    return false;
  }
  std::uint64_t out_width = 0;
  std::uint64_t out_height = 0;
  PartPlan plan;
  // The order matters: the transform gives the sides that the plan is made from, and when it fails
  // the plan is not tried, so its message stands. The plan itself is dropped; only the verdict is
  // used.
  if (!transformed_size(options.transform, orientation, width, height,
                        out_width, out_height, message, message_size) ||
      !plan_parts(options, out_width, out_height, plan, message,
                  message_size)) {
    return false;
  }
  // An image larger than its bitmaps is decoded whole first.
  if ((transforms_shrink(options.transform) ||
       options.parts.kind != PartKind::kWhole) &&
      width * height > kSourcePixelLimit) {
    // The pixels counted are the source's, not the transformed image's. A whole image that is not
    // shrunk skips this limit, its size having been checked as a bitmap in the plan.
    std::snprintf(message, message_size,
                  "%llu x %llu pixels, more than the %llu an image may have",
                  static_cast<ull>(width), static_cast<ull>(height),
                  static_cast<ull>(kSourcePixelLimit));
    return false;
  }
  return true;
}
