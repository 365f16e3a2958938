// SPDX-License-Identifier: MIT
// The C text that goes with a font's glyph bitmaps: vornix-font's own
// header, and the Adafruit GFX / TFT_eSPI form. Both are C99 and C++.
#include <cstdarg>
#include <cstdio>

#include "font.h"

namespace {

// Formats onto the end of `text`: into a line buffer first, which holds
// every glyph's line, and again at the length needed where it is too short.
void append(std::vector<char>& text, const char* format, ...) {
  char line[160];
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  va_copy(again, arguments);
  int length = std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (length > 0 && static_cast<std::size_t>(length) < sizeof line) {
    text.insert(text.end(), line, line + length);
  } else if (length > 0) {
    std::size_t end = text.size();
    text.resize(end + static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data() + end, static_cast<std::size_t>(length) + 1,
                   format, again);
    text.pop_back();
  }
  va_end(again);
}

// A printable ASCII code point as a comment's last words.
void append_character(std::vector<char>& text, std::uint32_t code) {
  if (code > 0x20 && code < 0x7f && code != '\\' && code != '*' &&
      code != '/') {
    append(text, " '%c'", static_cast<char>(code));
  }
}

constexpr char kLookup[] =
    "/* The glyph of code point c, or a null pointer: a binary search of the\n"
    "   ranges of code points that follow one another. */\n"
    "static inline const VornixFontGlyph* vornix_font_find(uint32_t c) {\n"
    "  unsigned low = 0, high = VORNIX_FONT_RANGE_COUNT;\n"
    "  while (low < high) {\n"
    "    unsigned middle = low + (high - low) / 2;\n"
    "    const VornixFontRange* range = &vornix_font_ranges[middle];\n"
    "    if (c < range->first) {\n"
    "      high = middle;\n"
    "    } else if (c - range->first >= range->count) {\n"
    "      low = middle + 1;\n"
    "    } else {\n"
    "      return &vornix_font_glyphs[range->glyph + (c - range->first)];\n"
    "    }\n"
    "  }\n"
    "  return 0;\n"
    "}\n"
    "\n"
    "/* The pixels to add to the advance of `left` when `right` follows it\n"
    "   (both from vornix_font_find()); 0 for a pair without kerning. */\n"
    "static inline int vornix_font_kerning_of(const VornixFontGlyph* left,\n"
    "                                         const VornixFontGlyph* right) {\n"
    "  unsigned l = (unsigned)(left - vornix_font_glyphs);\n"
    "  unsigned r = (unsigned)(right - vornix_font_glyphs);\n"
    "  unsigned low = 0, high = VORNIX_FONT_KERNING_COUNT;\n"
    "  while (low < high) {\n"
    "    unsigned middle = low + (high - low) / 2;\n"
    "    const VornixFontKerning* pair = &vornix_font_kerning[middle];\n"
    "    if (pair->left < l || (pair->left == l && pair->right < r)) {\n"
    "      low = middle + 1;\n"
    "    } else if (pair->left == l && pair->right == r) {\n"
    "      return pair->amount;\n"
    "    } else {\n"
    "      high = middle;\n"
    "    }\n"
    "  }\n"
    "  return 0;\n"
    "}\n"
    "\n"
    "/* The first byte of glyph g's rows in the bitmaps. */\n"
    "#define VORNIX_FONT_ROWS(g) (vornix_font_bitmaps[(g)->bitmap] + "
    "(g)->offset)\n"
    "\n"
    "#endif /* VORNIX_FONT_H */\n";

}  // namespace

std::vector<char> font_header_text(const Font& font, const FontLayout& layout,
                                   int bitmap_count, const char* source) {
  std::vector<char> text;
  append(text,
         "/* font.h: %s, in %s.\n"
         "   Made by vornix-font; do not edit. Include it after bitmap.inc,\n"
         "   which holds the glyph bitmaps, in the same unit, with BYTE an\n"
         "   unsigned char type. Rows run top to bottom, each padded to whole\n"
         "   bytes, the leftmost pixel in the most significant bits. */\n"
         "#ifndef VORNIX_FONT_H\n"
         "#define VORNIX_FONT_H\n"
         "\n"
         "#include <stdint.h>\n"
         "\n",
         source, layout.name);
  std::size_t ranges = 0;
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    if (i == 0 ||
        font.glyphs[i].code_point != font.glyphs[i - 1].code_point + 1) {
      ++ranges;
    }
  }
  append(text,
         "#define VORNIX_FONT_BITS %d /* coverage bits a pixel */\n"
         "#define VORNIX_FONT_LINE_HEIGHT %d\n"
         "#define VORNIX_FONT_ASCENT %d /* pixels above the baseline */\n"
         "#define VORNIX_FONT_DESCENT %d /* pixels below the baseline */\n"
         "#define VORNIX_FONT_GLYPH_COUNT %zu\n"
         "#define VORNIX_FONT_RANGE_COUNT %zu\n"
         "#define VORNIX_FONT_KERNING_COUNT %zu\n"
         "\n",
         layout.bits, font.line_height, font.ascent, font.descent,
         font.glyphs.size(), ranges, font.kerning.size());
  append(
      text,
      "#ifndef VORNIX_FONT_TYPES\n"
      "#define VORNIX_FONT_TYPES\n"
      "/* One glyph: its rows start at byte `offset` of bitmap `bitmap`; its\n"
      "   top left pixel lies x pixels right of the pen and y pixels below\n"
      "   it (y is negative above the baseline); then the pen moves on by\n"
      "   `advance`. */\n"
      "typedef struct {\n"
      "  uint32_t code_point;\n"
      "  uint8_t bitmap;\n"
      "  uint16_t offset;\n"
      "  uint16_t width;\n"
      "  uint16_t height;\n"
      "  int16_t x;\n"
      "  int16_t y;\n"
      "  int16_t advance;\n"
      "} VornixFontGlyph;\n"
      "\n"
      "/* `count` code points from `first` on, whose glyphs follow one\n"
      "   another from vornix_font_glyphs[glyph]. */\n"
      "typedef struct {\n"
      "  uint32_t first;\n"
      "  uint32_t count;\n"
      "  uint32_t glyph;\n"
      "} VornixFontRange;\n"
      "\n"
      "/* A kerning pair of indices into vornix_font_glyphs, sorted by left,\n"
      "   then right. */\n"
      "typedef struct {\n"
      "  uint16_t left;\n"
      "  uint16_t right;\n"
      "  int16_t amount;\n"
      "} VornixFontKerning;\n"
      "#endif\n"
      "\n");
  append(text, "static const unsigned char* const vornix_font_bitmaps[%d] = {",
         bitmap_count);
  for (int b = 0; b < bitmap_count; ++b) {
    append(text, "%sbitmap%02x", b == 0 ? "" : ", ", b);
  }
  append(text, "};\n\n");
  // Arrays of length 0 are not C: an empty table has one entry of zeros.
  append(text, "static const VornixFontGlyph vornix_font_glyphs[%zu] = {\n",
         font.glyphs.empty() ? 1 : font.glyphs.size());
  for (const FontGlyph& g : font.glyphs) {
    append(text, "  {0x%04X, %d, %d, %d, %d, %d, %d, %d}, /* U+%04X",
           static_cast<unsigned>(g.code_point), g.bitmap, g.offset, g.width,
           g.height, g.x, g.y, g.advance, static_cast<unsigned>(g.code_point));
    append_character(text, g.code_point);
    append(text, " */\n");
  }
  if (font.glyphs.empty()) append(text, "  {0, 0, 0, 0, 0, 0, 0, 0}\n");
  append(text, "};\n\n");
  append(text, "static const VornixFontRange vornix_font_ranges[%zu] = {\n",
         ranges == 0 ? 1 : ranges);
  for (std::size_t i = 0; i < font.glyphs.size();) {
    std::size_t j = i + 1;
    while (j < font.glyphs.size() &&
           font.glyphs[j].code_point == font.glyphs[j - 1].code_point + 1) {
      ++j;
    }
    append(text, "  {0x%04X, %zu, %zu},\n",
           static_cast<unsigned>(font.glyphs[i].code_point), j - i, i);
    i = j;
  }
  if (ranges == 0) append(text, "  {0, 0, 0}\n");
  append(text, "};\n\n");
  append(text, "static const VornixFontKerning vornix_font_kerning[%zu] = {\n",
         font.kerning.empty() ? 1 : font.kerning.size());
  for (const FontKerning& k : font.kerning) {
    append(text, "  {%d, %d, %d},\n", k.left, k.right, k.amount);
  }
  if (font.kerning.empty()) append(text, "  {0, 0, 0}\n");
  append(text, "};\n\n");
  text.insert(text.end(), kLookup, kLookup + sizeof kLookup - 1);
  return text;
}

bool gfx_font_text(const Font& font, const char* name, const char* source,
                   std::vector<char>& text, char* message,
                   std::size_t message_size) {
  text.clear();
  if (font.glyphs.empty()) {
    std::snprintf(message, message_size, "the GFX form needs a glyph");
    return false;
  }
  std::uint32_t first = font.glyphs.front().code_point;
  std::uint32_t last = font.glyphs.back().code_point;
  auto refuse = [&](const FontGlyph& g, const char* field, long value) {
    std::snprintf(message, message_size,
                  "the GFX form cannot hold U+%04X: its %s %ld does not fit",
                  static_cast<unsigned>(g.code_point), field, value);
    return false;
  };
  if (last > 0xffff) return refuse(font.glyphs.back(), "code point", last);
  if (font.line_height < 0 || font.line_height > 255) {
    std::snprintf(message, message_size,
                  "the GFX form cannot hold the line height %d (0 to 255)",
                  font.line_height);
    return false;
  }
  // Each glyph's bits run on row after row, and it starts on a new byte.
  std::vector<unsigned char> bits;
  std::vector<std::size_t> offsets;
  for (const FontGlyph& g : font.glyphs) {
    if (bits.size() > 0xffff)
      return refuse(g, "offset", static_cast<long>(bits.size()));
    if (g.width > 255) return refuse(g, "width", g.width);
    if (g.height > 255) return refuse(g, "height", g.height);
    if (g.advance < 0 || g.advance > 255)
      return refuse(g, "advance", g.advance);
    if (g.x < -128 || g.x > 127) return refuse(g, "x offset", g.x);
    if (g.y < -128 || g.y > 127) return refuse(g, "y offset", g.y);
    offsets.push_back(bits.size());
    std::size_t start = bits.size();
    std::size_t count = static_cast<std::size_t>(g.width) * g.height;
    bits.resize(start + (count + 7) / 8, 0);
    for (std::size_t i = 0; i < count; ++i) {
      if (g.coverage[i] >= 128) {
        bits[start + i / 8] =
            static_cast<unsigned char>(bits[start + i / 8] | 0x80 >> i % 8);
      }
    }
  }
  append(text,
         "/* %s: %s,\n"
         "   in the Adafruit GFX / TFT_eSPI form. Made by vornix-font; do not\n"
         "   edit. Include it after the GFXfont and GFXglyph types\n"
         "   (Adafruit_GFX.h, TFT_eSPI.h). */\n"
         "#include <stdint.h>\n"
         "#ifndef PROGMEM\n"
         "#define PROGMEM\n"
         "#endif\n"
         "\n"
         "const uint8_t %sBitmaps[%zu] PROGMEM = {",
         name, source, name, bits.empty() ? 1 : bits.size());
  for (std::size_t i = 0; i < bits.size(); ++i) {
    append(text, "%s0x%02X%s", i % 12 == 0 ? "\n  " : "", bits[i],
           i + 1 < bits.size() ? ", " : "");
  }
  if (bits.empty()) append(text, "\n  0x00");
  append(text, "};\n\nconst GFXglyph %sGlyphs[%u] PROGMEM = {\n", name,
         static_cast<unsigned>(last - first + 1));
  std::size_t g = 0;
  for (std::uint32_t code = first; code <= last; ++code) {
    if (font.glyphs[g].code_point != code) {
      append(text, "  {0, 0, 0, 0, 0, 0}, /* U+%04X: none */\n",
             static_cast<unsigned>(code));
      continue;
    }
    const FontGlyph& glyph = font.glyphs[g];
    append(text, "  {%zu, %d, %d, %d, %d, %d}, /* U+%04X", offsets[g],
           glyph.width, glyph.height, glyph.advance, glyph.x, glyph.y,
           static_cast<unsigned>(code));
    append_character(text, code);
    append(text, " */\n");
    ++g;
  }
  append(text,
         "};\n\nconst GFXfont %s PROGMEM = {(uint8_t*)%sBitmaps, "
         "(GFXglyph*)%sGlyphs, 0x%04X, 0x%04X, %d};\n",
         name, name, name, static_cast<unsigned>(first),
         static_cast<unsigned>(last), font.line_height);
  return true;
}
