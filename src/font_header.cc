// SPDX-License-Identifier: MIT
// The C text that goes with a font's glyph bitmaps: vornix-font's own
// header, and the Adafruit GFX / TFT_eSPI form. Both are C99 and C++.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "bitmap_pieces.h"
#include "block_names.h"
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
    "static inline const VornixFontGlyph* $find(uint32_t c) {\n"
    "  unsigned low = 0, high = @RANGE_COUNT;\n"
    "  while (low < high) {\n"
    "    unsigned middle = low + (high - low) / 2;\n"
    "    const VornixFontRange* range = &$ranges[middle];\n"
    "    if (c < range->first) {\n"
    "      high = middle;\n"
    "    } else if (c - range->first >= range->count) {\n"
    "      low = middle + 1;\n"
    "    } else {\n"
    "      return &$glyphs[range->glyph + (c - range->first)];\n"
    "    }\n"
    "  }\n"
    "  return 0;\n"
    "}\n"
    "\n"
    "/* The pixels to add to the advance of `left` when `right` follows it\n"
    "   (both from $find()); 0 for a pair without kerning. */\n"
    "static inline int $kerning_of(const VornixFontGlyph* left,\n"
    "                                         const VornixFontGlyph* right) {\n"
    "  unsigned l = (unsigned)(left - $glyphs);\n"
    "  unsigned r = (unsigned)(right - $glyphs);\n"
    "  unsigned low = 0, high = @KERNING_COUNT;\n"
    "  while (low < high) {\n"
    "    unsigned middle = low + (high - low) / 2;\n"
    "    const VornixFontKerning* pair = &$kerning[middle];\n"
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
    "#define @ROWS(g) ($bitmaps[(g)->bitmap] + "
    "(g)->offset)\n";

// The names of one font header's own macros and C names: VORNIX_FONT_ and
// vornix_font_ in a plain font.h, the prefix in capitals and as given in a
// compiled one, so that the fonts of one program do not clash.
struct HeaderNames {
  std::string lower;
  std::string upper;
  std::string guard;
};

HeaderNames header_names(const std::string& prefix) {
  if (prefix.empty()) return {"vornix_font_", "VORNIX_FONT_", "VORNIX_FONT_H"};
  std::string upper = prefix;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return {prefix, upper, upper + "FONT_H"};
}

// Appends `text` with '$' and '@' replaced by the lower-case and capital
// names.
void append_named(std::vector<char>& out, const char* text,
                  const HeaderNames& names) {
  for (; *text != '\0'; ++text) {
    const std::string* name = *text == '$'   ? &names.lower
                              : *text == '@' ? &names.upper
                                             : nullptr;
    if (name == nullptr) {
      out.push_back(*text);
    } else {
      out.insert(out.end(), name->begin(), name->end());
    }
  }
}

std::size_t range_count(const Font& font) {
  std::size_t ranges = 0;
  for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
    if (i == 0 ||
        font.glyphs[i].code_point != font.glyphs[i - 1].code_point + 1) {
      ++ranges;
    }
  }
  return ranges;
}

// The lengths of the tables: arrays of length 0 are not C, so an empty
// table has one entry of zeros.
struct TableSizes {
  std::size_t glyphs;
  std::size_t ranges;
  std::size_t kerning;
};

TableSizes table_sizes(const Font& font) {
  std::size_t ranges = range_count(font);
  return {font.glyphs.empty() ? 1 : font.glyphs.size(),
          ranges == 0 ? 1 : ranges,
          font.kerning.empty() ? 1 : font.kerning.size()};
}

// The tables' definitions, each begun with `storage`.
void append_tables(std::vector<char>& text, const Font& font,
                   const std::vector<std::string>& bitmap_names,
                   const char* storage, const HeaderNames& names) {
  const TableSizes sizes = table_sizes(font);
  const char* lower = names.lower.c_str();
  append(text, "%sconst unsigned char* const %sbitmaps[%zu] = {", storage,
         lower, bitmap_names.size());
  for (std::size_t b = 0; b < bitmap_names.size(); ++b) {
    append(text, "%s%s", b == 0 ? "" : ", ", bitmap_names[b].c_str());
  }
  append(text, "};\n\n");
  append(text, "%sconst VornixFontGlyph %sglyphs[%zu] = {\n", storage, lower,
         sizes.glyphs);
  for (const FontGlyph& g : font.glyphs) {
    append(text, "  {0x%04X, %d, %d, %d, %d, %d, %d, %d}, /* U+%04X",
           static_cast<unsigned>(g.code_point), g.bitmap, g.offset, g.width,
           g.height, g.x, g.y, g.advance, static_cast<unsigned>(g.code_point));
    append_character(text, g.code_point);
    append(text, " */\n");
  }
  if (font.glyphs.empty()) append(text, "  {0, 0, 0, 0, 0, 0, 0, 0}\n");
  append(text, "};\n\n");
  append(text, "%sconst VornixFontRange %sranges[%zu] = {\n", storage, lower,
         sizes.ranges);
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
  if (font.glyphs.empty()) append(text, "  {0, 0, 0}\n");
  append(text, "};\n\n");
  append(text, "%sconst VornixFontKerning %skerning[%zu] = {\n", storage, lower,
         sizes.kerning);
  for (const FontKerning& k : font.kerning) {
    append(text, "  {%d, %d, %d},\n", k.left, k.right, k.amount);
  }
  if (font.kerning.empty()) append(text, "  {0, 0, 0}\n");
  append(text, "};\n\n");
}

// The types, shared by every font header of a program.
constexpr char kTypes[] =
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
    "\n";

// The metrics as macros, then the types.
void append_metrics(std::vector<char>& text, const Font& font,
                    const FontLayout& layout, const HeaderNames& names) {
  const char* upper = names.upper.c_str();
  append(text,
         "#ifndef %s\n"
         "#define %s\n"
         "\n"
         "#include <stdint.h>\n"
         "\n",
         names.guard.c_str(), names.guard.c_str());
  append(text,
         "#define %sBITS %d /* coverage bits a pixel */\n"
         "#define %sLINE_HEIGHT %d\n"
         "#define %sASCENT %d /* pixels above the baseline */\n"
         "#define %sDESCENT %d /* pixels below the baseline */\n"
         "#define %sGLYPH_COUNT %zu\n"
         "#define %sRANGE_COUNT %zu\n"
         "#define %sKERNING_COUNT %zu\n"
         "\n",
         upper, layout.bits, upper, font.line_height, upper, font.ascent, upper,
         font.descent, upper, font.glyphs.size(), upper, range_count(font),
         upper, font.kerning.size());
  append(text, "%s", kTypes);
}

void append_end(std::vector<char>& text, const HeaderNames& names) {
  append_named(text, kLookup, names);
  append(text, "\n#endif /* %s */\n", names.guard.c_str());
}

}  // namespace

std::string compiled_font_name(const std::string& prefix, const char* suffix) {
  return prefix + "font" + suffix;
}

std::vector<char> font_header_text(const Font& font, const FontLayout& layout,
                                   int bitmap_count, const char* source,
                                   const std::string& prefix) {
  const HeaderNames names = header_names(prefix);
  std::vector<char> text;
  if (prefix.empty()) {
    append(
        text,
        "/* font.h: %s, in %s.\n"
        "   Made by vornix-font; do not edit. Include it after bitmap.inc,\n"
        "   which holds the glyph bitmaps, in the same unit, with BYTE an\n"
        "   unsigned char type. Rows run top to bottom, each padded to whole\n"
        "   bytes, the leftmost pixel in the most significant bits. */\n",
        source, layout.name);
    append_metrics(text, font, layout, names);
    std::vector<std::string> bitmaps(static_cast<std::size_t>(bitmap_count));
    for (std::size_t b = 0; b < bitmaps.size(); ++b) bitmaps[b] = block_name(b);
    append_tables(text, font, bitmaps, "static ", names);
    append_end(text, names);
    return text;
  }
  const std::string header = compiled_font_name(prefix, ".h");
  append(
      text,
      "/* %s: %s, in %s.\n"
      "   Made by vornix-font; do not edit. The glyph bitmaps and the tables\n"
      "   are compiled once, by the source made with this header; any unit\n"
      "   may include it. Rows run top to bottom, each padded to whole\n"
      "   bytes, the leftmost pixel in the most significant bits. */\n",
      header.c_str(), source, layout.name);
  append_metrics(text, font, layout, names);
  const TableSizes sizes = table_sizes(font);
  const char* lower = names.lower.c_str();
  append(text, "%s", kCBegin);
  append(text,
         "extern const unsigned char* const %sbitmaps[%d];\n"
         "extern const VornixFontGlyph %sglyphs[%zu];\n"
         "extern const VornixFontRange %sranges[%zu];\n"
         "extern const VornixFontKerning %skerning[%zu];\n",
         lower, bitmap_count, lower, sizes.glyphs, lower, sizes.ranges, lower,
         sizes.kerning);
  append(text, "%s\n", kCEnd);
  append_end(text, names);
  return text;
}

std::vector<char> font_source_text(
    const Font& font, const FontLayout& layout,
    const std::vector<std::vector<unsigned char>>& bitmaps, const char* source,
    const std::string& prefix, const char* suffix) {
  const HeaderNames names = header_names(prefix);
  std::vector<char> text;
  append(text,
         "/* %s: %s, in %s.\n"
         "   Made by vornix-font; do not edit: the glyph bitmaps of %s\n"
         "   and the tables of %s, under global names. */\n"
         "#include \"%s\"\n"
         "\n",
         compiled_font_name(prefix, suffix).c_str(), source, layout.name,
         compiled_font_name(prefix, ".inc").c_str(),
         compiled_font_name(prefix, ".h").c_str(),
         compiled_font_name(prefix, ".h").c_str());
  std::vector<std::string> symbols(bitmaps.size());
  std::vector<BitmapShape> shapes(bitmaps.size());
  for (std::size_t b = 0; b < bitmaps.size(); ++b) {
    symbols[b] = array_symbol(prefix, block_name(b));
    const auto size = static_cast<unsigned>(bitmaps[b].size());
    shapes[b] = {size, 1, size};
  }
  std::string arrays = compiled_arrays(
      symbols, shapes, 0, bitmaps.size(), compiled_font_name(prefix, ".inc"),
      "vornix-font", array_byte_definition(1, ""));
  text.insert(text.end(), arrays.begin(), arrays.end());
  append(text, "\n");
  append_tables(text, font, symbols, "", names);
  text.pop_back();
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
