// SPDX-License-Identifier: MIT
// Fonts (TrueType and OpenType with glyf outlines, BDF) turned into glyph
// bitmaps and a glyph table. Nothing here prints or exits: every refusal
// comes back as one line of text for the caller to put after the file name.
#ifndef VORNIX_FONT_H_
#define VORNIX_FONT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The largest font file taken, in bytes: that of the images, read the
// same way (read_image_file()).
inline constexpr std::size_t kFontFileLimit = 16 * 1024 * 1024;
// The largest --size, in pixels.
inline constexpr int kFontSizeLimit = 1024;
// The highest code point.
inline constexpr std::uint32_t kCodePointLimit = 0x10ffff;

// A coverage layout: each pixel's coverage c (0 = none, 255 = full) packed
// into `bits` bits, rows padded to whole bytes, the leftmost pixel in the
// most significant bits. Grey style: (c * (2^bits - 1) + 127) / 255;
// alpha style: c >> (8 - bits).
struct FontLayout {
  const char* name;
  int bits;
  bool alpha;
};

// The layout called `name` (mono, gray2, gray4, gray8, alpha1, alpha2,
// alpha4, alpha8), or null.
const FontLayout* find_font_layout(const char* name);
// The names, separated by ", ", for usage texts.
const char* font_layout_names();

// One glyph: coverage holds width * height values, rows
// top to bottom. x and y place the top left pixel relative to the pen on
// the baseline, y growing downwards (so y is negative above the baseline).
struct FontGlyph {
  std::uint32_t code_point = 0;
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  int advance = 0;
  std::vector<unsigned char> coverage;
  // Where pack_glyphs() put it: the bitmap's number and the byte offset.
  int bitmap = 0;
  int offset = 0;
};

// A kerning pair: indices into Font::glyphs and the pixels to add to the
// left glyph's advance when the right one follows.
struct FontKerning {
  int left;
  int right;
  int amount;
};

struct Font {
  int line_height = 0;
  int ascent = 0;                    // pixels above the baseline
  int descent = 0;                   // pixels below the baseline
  std::vector<FontGlyph> glyphs;     // sorted by code point
  std::vector<FontKerning> kerning;  // sorted by left, then right
};

// What to take from a font.
struct FontRequest {
  int size = 0;  // the em, in pixels; 0 for a BDF font's own size
  std::vector<std::uint32_t> code_points;  // sorted, no duplicates
  bool skip_missing = false;
};

// Parses a --range value: comma-separated code points and A-B ranges, each
// a decimal number, 0xHEX or U+HEX. Adds them to `code_points`, which it
// sorts and rids of duplicates. False for any malformed part.
bool parse_code_points(const char* text,
                       std::vector<std::uint32_t>& code_points);

// Loads the requested glyphs of the font in `bytes`, whatever its kind
// (by its first bytes): checks the file's structure before any glyph is
// drawn. The glyphs come as drawn, not yet cropped to their ink. False with
// a message when the font is refused.
bool load_font(const unsigned char* bytes, std::size_t size,
               const FontRequest& request, Font& font, char* message,
               std::size_t message_size);

// The TrueType/OpenType reader and the BDF reader behind load_font().
bool load_truetype(const unsigned char* bytes, std::size_t size,
                   const FontRequest& request, Font& font, char* message,
                   std::size_t message_size);
bool load_bdf(const unsigned char* bytes, std::size_t size,
              const FontRequest& request, Font& font, char* message,
              std::size_t message_size);

// The refusal for code points a font lacks: one line listing them, as
// ranges where they run on, shortened to fit `message_size`.
void describe_missing(const std::vector<std::uint32_t>& missing, char* message,
                      std::size_t message_size);

// The least coverage that `layout` packs into a value other than 0: what
// counts as ink there.
int ink_threshold(const FontLayout& layout);

// Cuts `glyph`'s coverage to its ink, the pixels of at least `threshold`:
// drops the rows and columns without any, moving x and y. A glyph without
// ink becomes 0 x 0 at the pen.
void crop_to_ink(FontGlyph& glyph, int threshold);

// The bytes one glyph takes in `layout`.
std::size_t glyph_size(const FontLayout& layout, const FontGlyph& glyph);

// Packs every glyph's coverage in `layout` into bitmaps of at most
// kDataLimit bytes (a glyph never straddles two), setting each glyph's
// bitmap and offset. False with a message when a glyph alone is larger
// than a bitmap.
bool pack_glyphs(const FontLayout& layout, Font& font,
                 std::vector<std::vector<unsigned char>>& bitmaps,
                 char* message, std::size_t message_size);

// The font header: metrics, glyph table, ranges, kerning and the lookup
// functions. With an empty `prefix`, font.h for the glyph bitmaps of
// pack_glyphs() in bitmap.inc, in the same unit, its tables static and its
// names vornix_font_ and VORNIX_FONT_. Else the header of a compiled font,
// compiled_font_name(prefix, ".h"): its names start with `prefix` (macros
// with it in capitals), and it declares the tables that
// font_source_text() defines. `source` names the font in the first
// comment.
std::vector<char> font_header_text(const Font& font, const FontLayout& layout,
                                   int bitmap_count, const char* source,
                                   const std::string& prefix);

// The source of a compiled font, compiled_font_name(prefix, suffix), whose
// `bitmaps` (from pack_glyphs()) are in compiled_font_name(prefix, ".inc"),
// written as bitmap.inc would be: it defines them as arrays with C linkage,
// <prefix>bitmap00_data .., as COMPILE mode names arrays (array_symbol()), and
// the tables its header declares. C and C++ compile it alike.
std::vector<char> font_source_text(
    const Font& font, const FontLayout& layout,
    const std::vector<std::vector<unsigned char>>& bitmaps, const char* source,
    const std::string& prefix, const char* suffix);

// The name of a compiled font's file with `suffix`: <prefix>font<suffix>.
std::string compiled_font_name(const std::string& prefix, const char* suffix);

// The Adafruit GFX / TFT_eSPI form: NAMEBitmaps, NAMEGlyphs and NAME for
// the contiguous code points of `font` (gaps become empty glyphs), 1 bit a
// pixel. False with a message when a value does not fit its fields.
bool gfx_font_text(const Font& font, const char* name, const char* source,
                   std::vector<char>& text, char* message,
                   std::size_t message_size);

// Whether `name` can name the GFX font: a C identifier.
bool is_c_identifier(const char* name);

#endif  // VORNIX_FONT_H_
