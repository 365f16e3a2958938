// SPDX-License-Identifier: MIT
// TrueType and OpenType fonts with glyf outlines. Everything the renderer
// (font_stb.cc) reads is checked here first, against the file's size: the
// table directory, the tables it looks at, and each glyph's data down to
// its last coordinate, components included. The character map, the
// metrics and the kerning are read here, with the same checks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "font.h"
#include "font_stb.h"

namespace {

struct Table {
  std::size_t offset = 0;
  std::size_t length = 0;
  bool found = false;
};

struct Sfnt {
  const unsigned char* data;
  std::size_t size;
  Table cmap, glyf, head, hhea, hmtx, kern, loca, maxp;
  int glyph_count;
  int units_per_em;
  bool long_offsets;
  int long_metrics;
};

unsigned u16(const unsigned char* p) { return p[0] << 8 | p[1]; }
int s16(const unsigned char* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(u16(p)));
}
std::uint32_t u32(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
         std::uint32_t{p[2]} << 8 | p[3];
}

// The directory and the tables the conversion needs, each inside the file.
bool read_tables(Sfnt& font, char* message, std::size_t message_size) {
  if (font.size < 12) {
    std::snprintf(message, message_size, "is cut short in its table directory");
    return false;
  }
  unsigned count = u16(font.data + 4);
  if (12 + 16 * static_cast<std::size_t>(count) > font.size) {
    std::snprintf(message, message_size,
                  "is cut short in its table directory (%u tables)", count);
    return false;
  }
  struct Wanted {
    const char* tag;
    Table* table;
    std::size_t least;
  } wanted[] = {
      {"cmap", &font.cmap, 4},  {"glyf", &font.glyf, 0},
      {"head", &font.head, 54}, {"hhea", &font.hhea, 36},
      {"hmtx", &font.hmtx, 0},  {"kern", &font.kern, 0},
      {"loca", &font.loca, 0},  {"maxp", &font.maxp, 6},
  };
  for (unsigned i = 0; i < count; ++i) {
    const unsigned char* record = font.data + 12 + 16 * i;
    std::size_t offset = u32(record + 8);
    std::size_t length = u32(record + 12);
    char tag[5] = {};
    std::memcpy(tag, record, 4);
    if (offset > font.size || length > font.size - offset) {
      std::snprintf(message, message_size,
                    "has a table '%s' that runs past the end of the file", tag);
      return false;
    }
    for (Wanted& w : wanted) {
      if (std::memcmp(tag, w.tag, 4) != 0 || w.table->found) continue;
      *w.table = {offset, length, true};
      if (length < w.least) {
        std::snprintf(message, message_size, "has a table '%s' of %zu bytes",
                      tag, length);
        return false;
      }
    }
  }
  for (const Wanted& w : wanted) {
    if (w.table->found || w.table == &font.kern) continue;
    if (w.table == &font.glyf || w.table == &font.loca) {
      std::snprintf(
          message, message_size,
          "has no '%s' table: only TrueType (glyf) outlines are taken", w.tag);
    } else {
      std::snprintf(message, message_size, "has no '%s' table", w.tag);
    }
    return false;
  }
  const unsigned char* head = font.data + font.head.offset;
  font.units_per_em = static_cast<int>(u16(head + 18));
  unsigned loca_format = u16(head + 50);
  font.glyph_count = static_cast<int>(u16(font.data + font.maxp.offset + 4));
  font.long_metrics = static_cast<int>(u16(font.data + font.hhea.offset + 34));
  font.long_offsets = loca_format == 1;
  if (font.units_per_em < 16 || font.units_per_em > 16384 || loca_format > 1) {
    std::snprintf(
        message, message_size,
        "has a broken 'head' table (%d units an em, offset format %u)",
        font.units_per_em, loca_format);
    return false;
  }
  std::size_t entry = font.long_offsets ? 4 : 2;
  if (font.loca.length / entry <
      static_cast<std::size_t>(font.glyph_count) + 1) {
    std::snprintf(message, message_size,
                  "has a 'loca' table too short for its %d glyphs",
                  font.glyph_count);
    return false;
  }
  if (font.long_metrics < 1 || font.long_metrics > font.glyph_count ||
      font.hmtx.length < 4 * static_cast<std::size_t>(font.long_metrics)) {
    std::snprintf(message, message_size,
                  "has a 'hmtx' table too short for its 'hhea' table");
    return false;
  }
  // The renderer looks at the character map's encoding records.
  unsigned maps = u16(font.data + font.cmap.offset + 2);
  if (4 + 8 * static_cast<std::size_t>(maps) > font.cmap.length) {
    std::snprintf(message, message_size,
                  "has a 'cmap' table too short for its %u maps", maps);
    return false;
  }
  return true;
}

// The character map: the Unicode map the renderer would take too, in
// format 4 (16-bit code points) or 12 (all of Unicode).
struct CharacterMap {
  const unsigned char* at;  // the map's first byte
  std::size_t length;       // the bytes from there to the table's end
  unsigned format;
};

bool find_character_map(const Sfnt& font, CharacterMap& map, char* message,
                        std::size_t message_size) {
  const unsigned char* cmap = font.data + font.cmap.offset;
  unsigned maps = u16(cmap + 2);
  int best = 0;
  for (unsigned i = 0; i < maps; ++i) {
    const unsigned char* record = cmap + 4 + 8 * i;
    unsigned platform = u16(record);
    unsigned encoding = u16(record + 2);
    std::size_t offset = u32(record + 4);
    if (offset + 4 > font.cmap.length) continue;
    unsigned format = u16(cmap + offset);
    if (format != 4 && format != 12) continue;
    bool unicode =
        platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    if (!unicode) continue;
    int rank = format == 12 ? 2 : 1;
    if (rank <= best) continue;
    best = rank;
    map = {cmap + offset, font.cmap.length - offset, format};
  }
  if (best == 0) {
    std::snprintf(message, message_size,
                  "has no Unicode character map (format 4 or 12)");
    return false;
  }
  std::size_t needed = 0;
  if (map.format == 4) {
    needed = map.length >= 14
                 ? 16 + 4 * static_cast<std::size_t>(u16(map.at + 6))
                 : 14;
  } else {
    needed = map.length >= 16
                 ? 16 + 12 * static_cast<std::size_t>(u32(map.at + 12))
                 : 16;
  }
  if (needed > map.length) {
    std::snprintf(message, message_size,
                  "has a character map that runs past its table");
    return false;
  }
  return true;
}

// The glyph index of `code`, 0 for none.
unsigned glyph_for(const CharacterMap& map, std::uint32_t code) {
  if (map.format == 12) {
    std::uint32_t groups = u32(map.at + 12);
    for (std::uint32_t g = 0; g < groups; ++g) {
      const unsigned char* group = map.at + 16 + 12 * g;
      std::uint32_t first = u32(group);
      std::uint32_t last = u32(group + 4);
      if (code >= first && code <= last) {
        std::uint32_t index = u32(group + 8) + (code - first);
        return index > 0xffff ? 0xffffffu : index;
      }
    }
    return 0;
  }
  if (code > 0xffff) return 0;
  unsigned segments = u16(map.at + 6) / 2;
  const unsigned char* ends = map.at + 14;
  const unsigned char* starts = ends + 2 * segments + 2;
  const unsigned char* deltas = starts + 2 * segments;
  const unsigned char* offsets = deltas + 2 * segments;
  for (unsigned s = 0; s < segments; ++s) {
    unsigned first = u16(starts + 2 * s);
    if (code > u16(ends + 2 * s) || code < first) continue;
    unsigned range_offset = u16(offsets + 2 * s);
    unsigned delta = u16(deltas + 2 * s);
    if (range_offset == 0) return (code + delta) & 0xffff;
    std::size_t at = static_cast<std::size_t>(offsets + 2 * s - map.at) +
                     range_offset + 2 * (code - first);
    if (at + 2 > map.length) return 0xffffffu;
    unsigned index = u16(map.at + at);
    return index == 0 ? 0 : (index + delta) & 0xffff;
  }
  return 0;
}

// Checks the data of glyph `index` as the renderer reads it, and adds
// its outlines to `check.parts` under `transform` (x' = a x + c y + e,
// y' = b x + d y + f, as a, b, c, d, e, f): the renderer is given the
// simple glyphs alone, each placed here, so that a composite's parts are
// scaled as TrueType says (stb_truetype scales them twice). Components are
// followed to a depth of kComponentDepth, and at most kComponentVisits in
// all; every point placed stays within kCoordinateLimit.
constexpr int kComponentDepth = 8;
constexpr int kComponentVisits = 1024;
constexpr int kCoordinateLimit = 32000;
constexpr long kPointLimit = 1L << 20;

struct GlyphCheck {
  int visits = 0;
  long points = 0;
  std::vector<OutlinePart> parts;
};

bool check_glyph(const Sfnt& font, unsigned index, int depth,
                 const double* transform, GlyphCheck& check,
                 const char*& fault) {
  if (index >= static_cast<unsigned>(font.glyph_count)) {
    fault = "refers to a glyph past its last";
    return false;
  }
  const unsigned char* loca = font.data + font.loca.offset;
  std::size_t begin = 0;
  std::size_t end = 0;
  if (font.long_offsets) {
    begin = u32(loca + 4 * index);
    end = u32(loca + 4 * index + 4);
  } else {
    begin = 2 * static_cast<std::size_t>(u16(loca + 2 * index));
    end = 2 * static_cast<std::size_t>(u16(loca + 2 * index + 2));
  }
  if (begin == end) return true;
  if (begin > end || end > font.glyf.length || end - begin < 10) {
    fault = "has glyph data outside its 'glyf' table";
    return false;
  }
  const unsigned char* glyph = font.data + font.glyf.offset + begin;
  std::size_t length = end - begin;
  int contours = s16(glyph);
  if (contours == 0) return true;
  if (contours > 0) {
    std::size_t at = 10 + 2 * static_cast<std::size_t>(contours);
    if (at + 2 > length) {
      fault = "has a glyph cut short";
      return false;
    }
    unsigned points = u16(glyph + at - 2) + 1;
    at += 2 + u16(glyph + at);
    // The flags, with their repeat counts, then how many bytes of x and y
    // coordinates they call for.
    std::vector<unsigned char> flags(points);
    unsigned repeat = 0;
    unsigned flag = 0;
    for (unsigned i = 0; i < points; ++i) {
      if (repeat == 0) {
        if (at >= length) {
          fault = "has a glyph cut short";
          return false;
        }
        flag = glyph[at++];
        if ((flag & 8) != 0) {
          if (at >= length) {
            fault = "has a glyph cut short";
            return false;
          }
          repeat = glyph[at++];
        }
      } else {
        --repeat;
      }
      flags[i] = static_cast<unsigned char>(flag);
    }
    // Coordinates are read and summed to find how far they reach.
    std::size_t needed = at;
    double extent[2] = {};
    for (int axis = 0; axis < 2; ++axis) {
      unsigned short_bit = axis == 0 ? 2 : 4;
      unsigned same_bit = axis == 0 ? 16 : 32;
      long value = 0;
      for (unsigned i = 0; i < points; ++i) {
        if ((flags[i] & short_bit) != 0) {
          if (needed + 1 > length) {
            needed += 1;
            break;
          }
          int dv = glyph[needed];
          value += (flags[i] & same_bit) != 0 ? dv : -dv;
          needed += 1;
        } else if ((flags[i] & same_bit) == 0) {
          if (needed + 2 > length) {
            needed += 2;
            break;
          }
          value += s16(glyph + needed);
          needed += 2;
        }
        if (value > kCoordinateLimit || value < -kCoordinateLimit) {
          fault = "has a glyph whose points lie too far out";
          return false;
        }
        extent[axis] = std::max(
            extent[axis], static_cast<double>(value < 0 ? -value : value));
      }
    }
    if (needed > length) {
      fault = "has a glyph cut short";
      return false;
    }
    // stb_truetype looks one point ahead where a contour starts off the
    // curve: past the last point when that is such a start. Its walk over
    // the contours' starts is followed here.
    unsigned next_start = 0;
    int contour = 0;
    for (unsigned i = 0; i < points; ++i) {
      if (i != next_start) continue;
      if ((flags[i] & 1) == 0) {
        if (i + 1 == points) {
          fault = "has a contour that starts off the curve at its last point";
          return false;
        }
        if ((flags[i + 1] & 1) != 0) ++i;
      }
      next_start = 1 + u16(glyph + 10 + 2 * static_cast<std::size_t>(contour));
      ++contour;
    }
    check.points += points + 2L * contours;
    if (check.points > kPointLimit) {
      fault = "has a glyph of too many points";
      return false;
    }
    const double* t = transform;
    double x = std::abs(t[0]) * extent[0] + std::abs(t[2]) * extent[1] +
               std::abs(t[4]);
    double y = std::abs(t[1]) * extent[0] + std::abs(t[3]) * extent[1] +
               std::abs(t[5]);
    if (x > kCoordinateLimit || y > kCoordinateLimit) {
      fault = "has a composite glyph whose parts lie too far out";
      return false;
    }
    OutlinePart part;
    part.glyph = static_cast<int>(index);
    std::copy(transform, transform + 6, part.transform);
    check.parts.push_back(part);
    return true;
  }
  if (depth >= kComponentDepth) {
    fault = "has glyphs nested too deep";
    return false;
  }
  std::size_t at = 10;
  for (;;) {
    if (++check.visits > kComponentVisits) {
      fault = "has composite glyphs of too many parts";
      return false;
    }
    if (at + 4 > length) {
      fault = "has a composite glyph cut short";
      return false;
    }
    unsigned flags = u16(glyph + at);
    unsigned component = u16(glyph + at + 2);
    at += 4;
    if ((flags & 2) == 0) {
      fault = "places a glyph's part by point numbers, which is not drawn";
      return false;
    }
    std::size_t args = (flags & 1) != 0 ? 4 : 2;
    std::size_t scales = (flags & 8) != 0      ? 2
                         : (flags & 0x40) != 0 ? 4
                         : (flags & 0x80) != 0 ? 8
                                               : 0;
    if (at + args + scales > length) {
      fault = "has a composite glyph cut short";
      return false;
    }
    double dx =
        args == 4 ? s16(glyph + at) : static_cast<signed char>(glyph[at]);
    double dy = args == 4 ? s16(glyph + at + 2)
                          : static_cast<signed char>(glyph[at + 1]);
    at += args;
    double m[4] = {1, 0, 0, 1};
    if (scales == 2) {
      m[0] = m[3] = s16(glyph + at) / 16384.0;
    } else if (scales == 4) {
      m[0] = s16(glyph + at) / 16384.0;
      m[3] = s16(glyph + at + 2) / 16384.0;
    } else if (scales == 8) {
      for (int k = 0; k < 4; ++k) m[k] = s16(glyph + at + 2 * k) / 16384.0;
    }
    at += scales;
    // The part's offset is not scaled by its own matrix (the Microsoft
    // rule, and FreeType's unless a flag asks otherwise).
    const double* p = transform;
    double placed[6] = {
        p[0] * m[0] + p[2] * m[1],    p[1] * m[0] + p[3] * m[1],
        p[0] * m[2] + p[2] * m[3],    p[1] * m[2] + p[3] * m[3],
        p[0] * dx + p[2] * dy + p[4], p[1] * dx + p[3] * dy + p[5],
    };
    if (!check_glyph(font, component, depth + 1, placed, check, fault)) {
      return false;
    }
    if ((flags & 0x20) == 0) break;
  }
  return true;
}

int advance_of(const Sfnt& font, unsigned index) {
  unsigned metric =
      std::min(index, static_cast<unsigned>(font.long_metrics) - 1);
  return static_cast<int>(u16(font.data + font.hmtx.offset + 4 * metric));
}

// Font units in pixels at `size`, rounded to the nearest, halves away from
// zero: integers only, the same everywhere.
int to_pixels(long units, int size, int units_per_em) {
  long scaled = units * size * 2;
  long rounded = scaled >= 0 ? (scaled + units_per_em) / (2 * units_per_em)
                             : -((-scaled + units_per_em) / (2 * units_per_em));
  return static_cast<int>(rounded);
}

// The pairs of the first horizontal kerning subtable in format 0 of the
// `kern` table (Microsoft's version 0) between glyphs of `indices` (the
// glyph index of each of font.glyphs).
void read_kerning(const Sfnt& sfnt, const std::vector<unsigned>& indices,
                  int size, Font& font) {
  if (!sfnt.kern.found || sfnt.kern.length < 4) return;
  const unsigned char* kern = sfnt.data + sfnt.kern.offset;
  if (u16(kern) != 0) return;
  unsigned tables = u16(kern + 2);
  std::size_t at = 4;
  // Glyph index to positions in font.glyphs, sorted by index.
  std::vector<std::pair<unsigned, int>> by_index;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    by_index.emplace_back(indices[i], static_cast<int>(i));
  }
  std::sort(by_index.begin(), by_index.end());
  auto positions = [&](unsigned index) {
    return std::equal_range(
        by_index.begin(), by_index.end(), std::make_pair(index, 0),
        [](const auto& a, const auto& b) { return a.first < b.first; });
  };
  for (unsigned t = 0; t < tables && at + 14 <= sfnt.kern.length; ++t) {
    const unsigned char* table = kern + at;
    unsigned length = u16(table + 2);
    unsigned coverage = u16(table + 4);
    unsigned pairs = u16(table + 6);
    bool horizontal_pairs = (coverage & 0xff07) == 0x0001;
    if (!horizontal_pairs) {
      if (length < 6) return;
      at += length;
      continue;
    }
    std::size_t available = (sfnt.kern.length - at - 14) / 6;
    if (pairs > available) pairs = static_cast<unsigned>(available);
    for (unsigned p = 0; p < pairs; ++p) {
      const unsigned char* pair = table + 14 + 6 * p;
      int amount = to_pixels(s16(pair + 4), size, sfnt.units_per_em);
      if (amount == 0) continue;
      auto lefts = positions(u16(pair));
      auto rights = positions(u16(pair + 2));
      for (auto l = lefts.first; l != lefts.second; ++l) {
        for (auto r = rights.first; r != rights.second; ++r) {
          font.kerning.push_back({l->second, r->second, amount});
        }
      }
    }
    break;
  }
  std::sort(font.kerning.begin(), font.kerning.end(),
            [](const FontKerning& a, const FontKerning& b) {
              return a.left != b.left ? a.left < b.left : a.right < b.right;
            });
  // A pair listed twice counts once, its first amount.
  font.kerning.erase(
      std::unique(font.kerning.begin(), font.kerning.end(),
                  [](const FontKerning& a, const FontKerning& b) {
                    return a.left == b.left && a.right == b.right;
                  }),
      font.kerning.end());
}

// Line metrics in pixels as FreeType gives them for a scalable font: the
// ascent rounded up, the descent rounded up (as a distance below the
// baseline), the line height to the nearest.
void line_metrics(const Sfnt& sfnt, int size, Font& font) {
  const unsigned char* hhea = sfnt.data + sfnt.hhea.offset;
  long ascender = s16(hhea + 4);
  long descender = s16(hhea + 6);
  long gap = s16(hhea + 8);
  long em = sfnt.units_per_em;
  auto ceil_div = [](long a, long b) {
    return a >= 0 ? (a + b - 1) / b : -(-a / b);
  };
  font.ascent = static_cast<int>(ceil_div(ascender * size, em));
  font.descent = static_cast<int>(ceil_div(-descender * size, em));
  font.line_height =
      to_pixels(ascender - descender + gap, size, sfnt.units_per_em);
}

}  // namespace

bool load_truetype(const unsigned char* bytes, std::size_t size,
                   const FontRequest& request, Font& font, char* message,
                   std::size_t message_size) {
  Sfnt sfnt{};
  sfnt.data = bytes;
  sfnt.size = size;
  if (!read_tables(sfnt, message, message_size)) return false;
  CharacterMap map{};
  if (!find_character_map(sfnt, map, message, message_size)) return false;
  if (request.size <= 0) {
    std::snprintf(message, message_size,
                  "is an outline font: --size gives its size in pixels");
    return false;
  }
  std::vector<std::uint32_t> missing;
  std::vector<unsigned> indices;
  for (std::uint32_t code : request.code_points) {
    unsigned index = glyph_for(map, code);
    if (index >= static_cast<unsigned>(sfnt.glyph_count)) {
      std::snprintf(message, message_size,
                    "maps U+%04X to glyph %u, past its last glyph (%d)",
                    static_cast<unsigned>(code), index, sfnt.glyph_count - 1);
      return false;
    }
    if (index == 0) {
      missing.push_back(code);
      continue;
    }
    FontGlyph glyph;
    glyph.code_point = code;
    font.glyphs.push_back(glyph);
    indices.push_back(index);
  }
  if (!missing.empty() && !request.skip_missing) {
    describe_missing(missing, message, message_size);
    return false;
  }
  // Every glyph is checked before the first is drawn.
  static constexpr double kIdentity[6] = {1, 0, 0, 1, 0, 0};
  std::vector<std::vector<OutlinePart>> parts(indices.size());
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const char* fault = nullptr;
    GlyphCheck check;
    if (!check_glyph(sfnt, indices[i], 0, kIdentity, check, fault)) {
      std::snprintf(message, message_size, "%s (U+%04X, glyph %u)", fault,
                    static_cast<unsigned>(font.glyphs[i].code_point),
                    indices[i]);
      return false;
    }
    parts[i].swap(check.parts);
  }
  float scale = outline_scale(request.size, sfnt.units_per_em);
  if (!draw_outlines(bytes, parts, scale, font.glyphs, message, message_size)) {
    return false;
  }
  for (std::size_t i = 0; i < indices.size(); ++i) {
    font.glyphs[i].advance = to_pixels(advance_of(sfnt, indices[i]),
                                       request.size, sfnt.units_per_em);
  }
  line_metrics(sfnt, request.size, font);
  read_kerning(sfnt, indices, request.size, font);
  return true;
}
