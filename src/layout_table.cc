// SPDX-License-Identifier: MIT
// The one table of layouts and the size rule every layout follows.
#include "layout_table.h"

#include <cstdio>
#include <cstring>

namespace {

using L = LayoutId;
using R = PixelRule;
using P = Packing;

// The order here is the order of the usage text and the manual page.
constexpr LayoutRow kRows[] = {
    {L::kMono, "mono", 1, R::kInk, P::kMsbFirst, false,
     "1 bit a pixel, 1 for ink, leftmost pixel highest (the default)"},
    {L::kMonoLsb, "mono-lsb", 1, R::kInk, P::kLsbFirst, false,
     "1 bit a pixel, leftmost pixel in the low bit (XBM)"},
    {L::kMonoPages, "mono-pages", 1, R::kInk, P::kPages, false,
     "pages of 8 rows, a byte a column, top row in bit 0 (SSD1306)"},
    {L::kGray2, "gray2", 2, R::kGray, P::kMsbFirst, false,
     "2-bit luminance, 4 pixels a byte"},
    {L::kGray2Lsb, "gray2-lsb", 2, R::kGray, P::kLsbFirst, false,
     "the same, leftmost pixel in the low bits"},
    {L::kGray4, "gray4", 4, R::kGray, P::kMsbFirst, false,
     "4-bit luminance, 2 pixels a byte (SSD1322, SSD1327)"},
    {L::kGray4Lsb, "gray4-lsb", 4, R::kGray, P::kLsbFirst, false,
     "the same, leftmost pixel in the low bits"},
    {L::kGray8, "gray8", 8, R::kGray, P::kBigEndian, false,
     "a byte a pixel: the luminance"},
    {L::kAlpha1, "alpha1", 1, R::kAlpha, P::kMsbFirst, false,
     "1-bit alpha, colour ignored"},
    {L::kAlpha1Lsb, "alpha1-lsb", 1, R::kAlpha, P::kLsbFirst, false,
     "the same, leftmost pixel in the low bit"},
    {L::kAlpha2, "alpha2", 2, R::kAlpha, P::kMsbFirst, false, "2-bit alpha"},
    {L::kAlpha2Lsb, "alpha2-lsb", 2, R::kAlpha, P::kLsbFirst, false,
     "the same, leftmost pixel in the low bits"},
    {L::kAlpha4, "alpha4", 4, R::kAlpha, P::kMsbFirst, false, "4-bit alpha"},
    {L::kAlpha4Lsb, "alpha4-lsb", 4, R::kAlpha, P::kLsbFirst, false,
     "the same, leftmost pixel in the low bits"},
    {L::kAlpha8, "alpha8", 8, R::kAlpha, P::kBigEndian, false,
     "a byte a pixel: the alpha"},
    {L::kRgb332, "rgb332", 8, R::kRgb332, P::kBigEndian, false,
     "a byte a pixel: RRRGGGBB"},
    {L::kRgb565, "rgb565", 16, R::kRgb565, P::kLittleEndian, false,
     "2 bytes a pixel, little-endian"},
    {L::kRgb565Be, "rgb565be", 16, R::kRgb565, P::kBigEndian, false,
     "2 bytes a pixel, big-endian"},
    {L::kRgb565A8, "rgb565a8", 16, R::kRgb565Raw, P::kLittleEndian, true,
     "rgb565 of the colour not composited, then an alpha plane (LVGL)"},
    {L::kRgb888, "rgb888", 24, R::kRgb, P::kBigEndian, false, "R, G, B"},
    {L::kBgr888, "bgr888", 24, R::kRgb, P::kLittleEndian, false,
     "B, G, R (LVGL's RGB888)"},
    {L::kRgba8888, "rgba8888", 32, R::kRgba, P::kBigEndian, false,
     "R, G, B, A, not composited"},
    {L::kBgra8888, "bgra8888", 32, R::kArgb, P::kLittleEndian, false,
     "B, G, R, A, not composited (LVGL's ARGB8888)"},
    {L::kXrgb8888, "xrgb8888", 32, R::kRgb, P::kLittleEndian, false,
     "B, G, R, 0xFF (LVGL's XRGB8888)"},
    {L::kIndex1, "index1", 1, R::kIndex, P::kMsbFirst, false,
     "2-entry palette, then 1-bit indices"},
    {L::kIndex1Lsb, "index1-lsb", 1, R::kIndex, P::kLsbFirst, false,
     "the same, leftmost pixel in the low bit"},
    {L::kIndex2, "index2", 2, R::kIndex, P::kMsbFirst, false,
     "4-entry palette, then 2-bit indices"},
    {L::kIndex2Lsb, "index2-lsb", 2, R::kIndex, P::kLsbFirst, false,
     "the same, leftmost pixel in the low bits"},
    {L::kIndex4, "index4", 4, R::kIndex, P::kMsbFirst, false,
     "16-entry palette, then 4-bit indices"},
    {L::kIndex4Lsb, "index4-lsb", 4, R::kIndex, P::kLsbFirst, false,
     "the same, leftmost pixel in the low bits"},
    {L::kIndex8, "index8", 8, R::kIndex, P::kBigEndian, false,
     "256-entry palette, then a byte a pixel"},
};

}  // namespace

// A linear search by id, so the order of the table is free to change without touching the lookup.
// The reference points into the constant table and stays valid for the whole run.
const LayoutRow& layout_row(LayoutId id) {
  for (const LayoutRow& row : kRows) {
    if (row.id == id) return row;
  }
  // An id without a row falls back to the first one, mono, so callers always get a usable row and
  // no error; whichever row stands first takes that role.
  return kRows[0];
}

const LayoutRow* layout_rows(std::size_t& count) {
  // The division counts the rows because `kRows` is still an array here; through the returned
  // pointer the length is lost, which is why it goes out by `count`.
  count = sizeof kRows / sizeof kRows[0];
  return kRows;
}

int palette_entries(const LayoutRow& row) {
  // One entry for every value an index can take, whether or not a picture uses it: 4 for 2 bits,
  // 256 for 8. Zero for other rules makes the palette vanish from the sums in layout_size() and
  // read_layout().
  return row.rule == PixelRule::kIndex ? 1 << row.bits : 0;
}

int palette_entry_bytes(PaletteFormat format) {
  // There is no default case, so a compiler that warns about switches can point out a format added
  // to the enum but not handled here.
  switch (format) {
    case PaletteFormat::kRgb565:
      return 2;
    case PaletteFormat::kRgb888:
      return 3;
    // Leaves the switch for the final return, which also gives every path a value.
    case PaletteFormat::kBgra8888:
      break;
  }
  return 4;
}

bool layout_dithers(const LayoutRow& row) {
  // The choice goes by bits a channel, not bits a pixel: rgb332 and rgb565 hold 8 and 16 bits a
  // pixel but at most 6 a channel.
  switch (row.rule) {
    case PixelRule::kInk:
    case PixelRule::kRgb332:
    case PixelRule::kRgb565:
    case PixelRule::kRgb565Raw:
    // True for every index depth, index8 included, since the limit there is the palette and not
    // the width of the index.
    case PixelRule::kIndex:
      return true;
    case PixelRule::kGray:
      // gray2 and gray4 dither; gray8 keeps the full 8-bit luminance and does not.
      return row.bits < 8;
    // The alpha rule lands here at every depth, so even alpha1 does not dither, along with the
    // rules that keep 8 bits a channel.
    default:
      return false;
  }
}

bool parse_layout(const char* name, LayoutId& id) {
  for (const LayoutRow& row : kRows) {
    // The whole name must match, case included: "gray4" does not find gray4-lsb. `id` is written
    // only on a match and keeps its old value when the result is false.
    if (std::strcmp(row.name, name) == 0) {
      id = row.id;
      return true;
    }
  }
  return false;
}

// The string belongs to the table, so the caller must not free it; an id without a row reads as
// "mono".
const char* layout_name(Layout layout) { return layout_row(layout.id).name; }

std::uint64_t layout_size(Layout layout, std::uint64_t width,
                          std::uint64_t height) {
  const LayoutRow& row = layout_row(layout.id);
  // The division comes before the multiplication so that padding counts once a row or page. Mono
  // at 10 x 3 takes 2 * 3 = 6 bytes, and mono-pages at 10 x 10 takes 2 pages of 10 bytes. For
  // pixels of whole bytes the added 7 changes nothing.
  std::uint64_t size =
      row.packing == Packing::kPages
          ? (height + 7) / 8 * width
          : (width * static_cast<std::uint64_t>(row.bits) + 7) / 8 * height;
  // One byte a pixel on top: rgb565a8 at 10 x 4 is 80 + 40 = 120 bytes.
  if (row.alpha_plane) size += width * height;
  // The palette's size does not depend on the picture: index4 at 10 x 3 with 2-byte entries is 15
  // + 32 = 47 bytes.
  return size +
         static_cast<std::uint64_t>(palette_entries(row)) *
             static_cast<std::uint64_t>(palette_entry_bytes(layout.palette));
}
