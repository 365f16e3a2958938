// SPDX-License-Identifier: MIT
// Fuzz target: arbitrary bytes go through the whole font conversion. The
// first byte picks the options: the layout (low three bits) and the size
// (the rest, 1 to 32 pixels); the rest is the font file, of any kind. The
// code points asked for are printable ASCII and a few beyond, missing ones
// skipped. Every glyph packed must lie inside its bitmap with exactly the
// bytes its layout gives, and the headers must be made without a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bitmap.h"
#include "font.h"

namespace {

constexpr const char* kLayouts[] = {"mono",   "gray2",  "gray4",  "gray8",
                                    "alpha1", "alpha2", "alpha4", "alpha8"};

void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes,
                                      std::size_t size) {
  if (size < 1) return 0;
  const FontLayout* layout = find_font_layout(kLayouts[bytes[0] & 7]);
  FontRequest request;
  request.size = 1 + (bytes[0] >> 3);
  request.skip_missing = true;
  parse_code_points("0x20-0x7E,0xA0-0xB0,0x2022,0x1F600", request.code_points);
  std::vector<unsigned char> file(bytes + 1, bytes + size);
  // The empty file still needs a valid pointer.
  static const unsigned char kNoBytes[1] = {};
  Font font;
  char message[512];
  if (!load_font(file.empty() ? kNoBytes : file.data(), file.size(), request,
                 font, message, sizeof message)) {
    if (message[0] == '\0') fail("refused without a message");
    return 0;
  }
  for (std::size_t i = 1; i < font.glyphs.size(); ++i) {
    if (font.glyphs[i].code_point <= font.glyphs[i - 1].code_point) {
      fail("glyphs out of order");
    }
  }
  for (const FontKerning& k : font.kerning) {
    if (k.left < 0 || k.right < 0 ||
        static_cast<std::size_t>(k.left) >= font.glyphs.size() ||
        static_cast<std::size_t>(k.right) >= font.glyphs.size()) {
      fail("a kerning pair outside the glyphs");
    }
  }
  Font gfx_font = font;
  int threshold = ink_threshold(*layout);
  for (FontGlyph& glyph : font.glyphs) {
    crop_to_ink(glyph, threshold);
    if (glyph.coverage.size() !=
        static_cast<std::size_t>(glyph.width) * glyph.height) {
      fail("coverage of the wrong size");
    }
  }
  std::vector<std::vector<unsigned char>> bitmaps;
  if (pack_glyphs(*layout, font, bitmaps, message, sizeof message)) {
    for (const FontGlyph& glyph : font.glyphs) {
      if (glyph.bitmap < 0 ||
          static_cast<std::size_t>(glyph.bitmap) >= bitmaps.size() ||
          bitmaps[glyph.bitmap].size() > static_cast<std::size_t>(kDataLimit) ||
          glyph.offset + glyph_size(*layout, glyph) >
              bitmaps[glyph.bitmap].size()) {
        fail("a glyph outside its bitmap");
      }
    }
    std::vector<char> header = font_header_text(
        font, *layout, static_cast<int>(bitmaps.size()), "fuzz", "");
    if (header.empty()) fail("no header");
    if (font_header_text(font, *layout, static_cast<int>(bitmaps.size()),
                         "fuzz", "fuzz_")
            .empty() ||
        font_source_text(font, *layout, bitmaps, "fuzz", "fuzz_", ".c")
            .empty()) {
      fail("no compiled font");
    }
  }
  for (FontGlyph& glyph : gfx_font.glyphs) crop_to_ink(glyph, 128);
  std::vector<char> gfx;
  if (!gfx_font_text(gfx_font, "Fuzz", "fuzz", gfx, message, sizeof message) &&
      message[0] == '\0') {
    fail("the GFX form refused without a message");
  }
  return 0;
}
