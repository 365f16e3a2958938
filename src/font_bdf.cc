// SPDX-License-Identifier: MIT
// BDF fonts (Glyph Bitmap Distribution Format 2.1): a text file of
// keyword lines. The font's bounding box and ascent and descent, then per
// glyph STARTCHAR, ENCODING, DWIDTH, BBX, BITMAP and its rows in
// hexadecimal, ENDCHAR. Every field the conversion uses is checked and a
// malformed one is named by its line.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "font.h"

namespace {

// The largest side of a glyph's box.
constexpr long kBoxLimit = 4096;
// The largest magnitude of any other number.
constexpr long kNumberLimit = 1000000;

// A cursor over the file's bytes. next_line() moves `at` on and leaves the current line in `text`
// and `length`, which point into the caller's buffer: there is no null after a line, so every read
// has to stop at `length`.
struct Reader {
  const char* at;
  const char* end;
  int line = 0;
  const char* text = nullptr;  // the current line, without its end
  std::size_t length = 0;
};

// Takes the last line even when no newline ends it, and drops one carriage return before the
// line's end, so CRLF files read alike. An empty line comes back with length 0 and still counts in
// `line`, which keeps the numbers in the messages right.
bool next_line(Reader& reader) {
  if (reader.at >= reader.end) return false;
  const char* start = reader.at;
  const char* stop = static_cast<const char*>(
      std::memchr(start, '\n', static_cast<std::size_t>(reader.end - start)));
  if (stop == nullptr) stop = reader.end;
  reader.at = stop < reader.end ? stop + 1 : stop;
  if (stop > start && stop[-1] == '\r') --stop;
  reader.text = start;
  reader.length = static_cast<std::size_t>(stop - start);
  ++reader.line;
  return true;
}

// Whether the line's first word is `keyword`; `rest` then follows it.
bool is_keyword(const Reader& reader, const char* keyword, const char*& rest) {
  std::size_t length = std::strlen(keyword);
  if (reader.length < length ||
      std::memcmp(reader.text, keyword, length) != 0) {
    return false;
  }
  // The keyword must be a whole word: without this test a line starting with "BITMAPS" would pass
  // for BITMAP.
  if (reader.length > length && reader.text[length] != ' ' &&
      reader.text[length] != '\t') {
    return false;
  }
  rest = reader.text + length;
  return true;
}

// Exactly `count` integers after the keyword (more words may follow when
// `more` is true).
bool read_numbers(const Reader& reader, const char* rest, long* values,
                  int count, bool more = false) {
  const char* stop = reader.text + reader.length;
  const char* p = rest;
  for (int i = 0; i < count; ++i) {
    while (p < stop && (*p == ' ' || *p == '\t')) ++p;
    bool negative = p < stop && *p == '-';
    if (negative) ++p;
    if (p == stop || *p < '0' || *p > '9') return false;
    long value = 0;
    while (p < stop && *p >= '0' && *p <= '9') {
      value = value * 10 + (*p++ - '0');
      // Tested after every digit, so `value` is at most 1000000 when the next one comes and the
      // multiplication cannot overflow even a 32-bit long.
      if (value > kNumberLimit) return false;
    }
    // A number ends at a blank or at the line's end: "12.5" is refused, not read as 12.
    if (p < stop && *p != ' ' && *p != '\t') return false;
    values[i] = negative ? -value : value;
  }
  while (p < stop && (*p == ' ' || *p == '\t')) ++p;
  return more || p == stop;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// One pass over the lines, with `in_properties` and `in_char` as its state; the BITMAP branch
// reads the rows and ENDCHAR itself. Wanted glyphs gather in a local list, and `font` is written
// only after the last check, so a refusal leaves it as it was. The request's code points must be
// sorted, both for the binary search and for the walk that finds the missing ones.
bool load_bdf(const unsigned char* bytes, std::size_t size,
              const FontRequest& request, Font& font, char* message,
              std::size_t message_size) {
  Reader reader{reinterpret_cast<const char*>(bytes),
                reinterpret_cast<const char*>(bytes) + size};
  auto malformed = [&](const char* what) {
    std::snprintf(message, message_size, "line %d: %s", reader.line, what);
    return false;
  };
  long box[4] = {};
  bool have_box = false;
  // In these four, -1 means not given. The file cannot set it, since negative values are refused
  // where they are read.
  long ascent = -1;
  long descent = -1;
  long pixel_size = -1;
  long font_advance = -1;
  bool in_properties = false;
  bool ended = false;
  // The glyph being read, and whether it is wanted.
  bool in_char = false;
  // -2 stands for no ENCODING yet, because -1 is a value the file itself may give.
  long encoding = -2;
  long advance = -1;
  long bbx[4] = {};
  bool have_bbx = false;
  std::vector<FontGlyph> glyphs;
  while (!ended && next_line(reader)) {
    const char* rest = nullptr;
    long values[4] = {};
    if (in_properties) {
      if (is_keyword(reader, "ENDPROPERTIES", rest)) {
        in_properties = false;
        continue;
      }
      long* property = nullptr;
      if (is_keyword(reader, "FONT_ASCENT", rest)) property = &ascent;
      if (is_keyword(reader, "FONT_DESCENT", rest)) property = &descent;
      if (is_keyword(reader, "PIXEL_SIZE", rest)) property = &pixel_size;
      // Other properties are passed over unread, as their values may be strings.
      if (property == nullptr) continue;
      if (!read_numbers(reader, rest, values, 1) || values[0] < 0) {
        return malformed("the property needs a number of pixels");
      }
      *property = values[0];
      continue;
    }
    if (reader.line == 1) {
      if (!is_keyword(reader, "STARTFONT", rest)) {
        return malformed("a BDF font starts with STARTFONT");
      }
      continue;
    }
    if (is_keyword(reader, "STARTPROPERTIES", rest)) {
      in_properties = true;
    } else if (is_keyword(reader, "FONTBOUNDINGBOX", rest)) {
      if (!read_numbers(reader, rest, box, 4) || box[0] < 0 || box[1] < 0) {
        return malformed("FONTBOUNDINGBOX needs width, height, x and y");
      }
      have_box = true;
    } else if (is_keyword(reader, "STARTCHAR", rest)) {
      if (in_char) return malformed("STARTCHAR inside a glyph");
      in_char = true;
      encoding = -2;
      // A glyph starts with the font-wide advance, which is still -1 if no DWIDTH came before;
      // BITMAP then insists on the glyph's own.
      advance = font_advance;
      have_bbx = false;
    } else if (is_keyword(reader, "ENCODING", rest)) {
      // Further words are allowed here, so "ENCODING -1 200" reads as -1: such a glyph is checked
      // like the others but never wanted.
      if (!in_char || !read_numbers(reader, rest, values, 1, true) ||
          values[0] < -1 || values[0] > static_cast<long>(kCodePointLimit)) {
        return malformed("ENCODING needs a code point, or -1, inside a glyph");
      }
      encoding = values[0];
    } else if (is_keyword(reader, "DWIDTH", rest)) {
      // Outside a glyph this sets the default for the glyphs that follow, inside one it overrides
      // that default. The y advance must be present but is not used.
      if (!read_numbers(reader, rest, values, 2) || values[0] < 0) {
        return malformed(
            "DWIDTH needs an advance of 0 or more and a y advance");
      }
      (in_char ? advance : font_advance) = values[0];
    } else if (is_keyword(reader, "BBX", rest)) {
      if (!in_char || !read_numbers(reader, rest, bbx, 4) || bbx[0] < 0 ||
          bbx[1] < 0 || bbx[0] > kBoxLimit || bbx[1] > kBoxLimit) {
        return malformed(
            "BBX needs width and height (0 to 4096), x and y, inside a glyph");
      }
      have_bbx = true;
    } else if (is_keyword(reader, "BITMAP", rest)) {
      if (!in_char || encoding == -2 || !have_bbx || advance < 0) {
        return malformed("BITMAP before the glyph's ENCODING, DWIDTH and BBX");
      }
      // An unwanted glyph has its rows checked all the same, so a malformed one still refuses the
      // font; it just gets no coverage.
      bool wanted = encoding >= 0 &&
                    std::binary_search(request.code_points.begin(),
                                       request.code_points.end(),
                                       static_cast<std::uint32_t>(encoding));
      FontGlyph glyph;
      glyph.code_point = static_cast<std::uint32_t>(encoding);
      glyph.width = static_cast<int>(bbx[0]);
      glyph.height = static_cast<int>(bbx[1]);
      glyph.x = static_cast<int>(bbx[2]);
      // BBX gives the lower edge with y growing upwards, while FontGlyph wants the upper edge with
      // y growing downwards. A box 10 high with y -2 reaches from 2 below the baseline to 8 above
      // it, so y becomes -(-2 + 10) = -8.
      glyph.y = static_cast<int>(-(bbx[3] + bbx[1]));
      glyph.advance = static_cast<int>(advance);
      // Rows are padded to whole bytes of two digits each: a width of 9 takes (9 + 7) / 8 = 2
      // bytes, so 4 digits.
      std::size_t digits = 2 * ((static_cast<std::size_t>(bbx[0]) + 7) / 8);
      if (wanted) {
        glyph.coverage.assign(static_cast<std::size_t>(bbx[0] * bbx[1]), 0);
      }
      for (int row = 0; row < glyph.height; ++row) {
        if (!next_line(reader)) return malformed("the file ends in a BITMAP");
        // A row may be longer than the box needs, as long as its digits make whole bytes. The
        // extra digits are checked below but not drawn. This minimum is what keeps the lookup by
        // column inside the line.
        if (reader.length < digits || reader.length % 2 != 0) {
          return malformed("a BITMAP row of the wrong length for its BBX");
        }
        for (std::size_t i = 0; i < reader.length; ++i) {
          if (hex_digit(reader.text[i]) < 0) {
            return malformed("a BITMAP row that is not hexadecimal");
          }
        }
        if (!wanted) continue;
        unsigned char* out =
            glyph.coverage.data() + static_cast<std::size_t>(row) * glyph.width;
        for (int column = 0; column < glyph.width; ++column) {
          // Each digit holds four pixels, the leftmost in its highest bit: column 5 is in digit 1,
          // at bit 3 - 1 = 2. A set bit becomes full coverage, as BDF has no grey here.
          int nibble = hex_digit(reader.text[column / 4]);
          if ((nibble >> (3 - column % 4) & 1) != 0) out[column] = 255;
        }
      }
      // ENDCHAR is consumed here, so one that reaches the main loop belongs to a glyph without a
      // BITMAP.
      if (!next_line(reader) || !is_keyword(reader, "ENDCHAR", rest)) {
        return malformed("ENDCHAR must follow the BITMAP rows");
      }
      in_char = false;
      if (wanted) {
        glyphs.push_back(std::move(glyph));
      }
    } else if (is_keyword(reader, "ENDCHAR", rest)) {
      return malformed("ENDCHAR without a BITMAP");
    } else if (is_keyword(reader, "ENDFONT", rest)) {
      if (in_char) return malformed("ENDFONT inside a glyph");
      ended = true;
    }
  }
  if (!ended) return malformed("the file ends before ENDFONT");
  if (!have_box) {
    std::snprintf(message, message_size, "has no FONTBOUNDINGBOX");
    return false;
  }
  // Without the properties, the font's bounding box gives the metrics: a height of 16 with y -4
  // makes an ascent of 12 and a descent of 4. Neither goes below 0.
  if (ascent < 0) ascent = std::max(0L, box[1] + box[3]);
  if (descent < 0) descent = std::max(0L, -box[3]);
  long own_size = pixel_size >= 0 ? pixel_size : ascent + descent;
  // Bitmaps are not scaled, so the only size that can be asked for is the font's own; 0 accepts
  // whatever that is.
  if (request.size != 0 && request.size != own_size) {
    std::snprintf(message, message_size,
                  "is a bitmap font of %ld pixels: --size must be %ld or left "
                  "out",
                  own_size, own_size);
    return false;
  }
  // Sorting puts equal code points side by side for the duplicate check, and gives Font::glyphs
  // the order it promises. Only wanted glyphs are in the list, so duplicates among the others go
  // unnoticed.
  std::stable_sort(glyphs.begin(), glyphs.end(),
                   [](const FontGlyph& a, const FontGlyph& b) {
                     return a.code_point < b.code_point;
                   });
  for (std::size_t i = 1; i < glyphs.size(); ++i) {
    if (glyphs[i].code_point == glyphs[i - 1].code_point) {
      std::snprintf(message, message_size, "has two glyphs for U+%04X",
                    static_cast<unsigned>(glyphs[i].code_point));
      return false;
    }
  }
  std::vector<std::uint32_t> missing;
  std::size_t g = 0;
  // Both lists ascend, so `g` only moves forward and one walk finds every requested code point
  // without a glyph.
  for (std::uint32_t code : request.code_points) {
    while (g < glyphs.size() && glyphs[g].code_point < code) ++g;
    if (g == glyphs.size() || glyphs[g].code_point != code) {
      missing.push_back(code);
    }
  }
  if (!missing.empty() && !request.skip_missing) {
    describe_missing(missing, message, message_size);
    return false;
  }
  font.ascent = static_cast<int>(ascent);
  font.descent = static_cast<int>(descent);
  font.line_height = static_cast<int>(ascent + descent);
  font.glyphs = std::move(glyphs);
  return true;
}
