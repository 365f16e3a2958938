// SPDX-License-Identifier: MIT

#include "file_formats.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

using Bytes = const unsigned char*;

bool starts_with(Bytes bytes, std::size_t size, const char* text) {
  const std::size_t length = std::strlen(text);
  return size >= length && std::memcmp(bytes, text, length) == 0;
}

unsigned little16(Bytes at) {
  return at[0] | static_cast<unsigned>(at[1]) << 8;
}

// Classic TIFF (42) and BigTIFF (43), in either byte order.
bool is_tiff(Bytes b, std::size_t n) {
  if (n < 4) return false;
  if (b[0] == 'I' && b[1] == 'I')
    return (b[2] == 42 || b[2] == 43) && b[3] == 0;
  if (b[0] == 'M' && b[1] == 'M')
    return b[2] == 0 && (b[3] == 42 || b[3] == 43);
  return false;
}

bool is_webp(Bytes b, std::size_t n) {
  return n >= 16 && starts_with(b, n, "RIFF") &&
         std::memcmp(b + 8, "WEBPVP8", 7) == 0;
}

// An icon or cursor directory: its type, a count, and a first entry whose
// reserved byte is 0, whose planes are 0 or 1 and whose bits per pixel are
// one an icon has.
bool is_ico(Bytes b, std::size_t n) {
  if (n < 22 || b[0] != 0 || b[1] != 0 || (b[2] != 1 && b[2] != 2) ||
      b[3] != 0 || little16(b + 4) == 0 || b[9] != 0) {
    return false;
  }
  if (b[2] == 2) return true;  // a cursor keeps its hot spot there
  const unsigned planes = little16(b + 10);
  const unsigned bits = little16(b + 12);
  return planes <= 1 && (bits == 0 || bits == 1 || bits == 4 || bits == 8 ||
                         bits == 16 || bits == 24 || bits == 32);
}

bool is_pam(Bytes b, std::size_t n) {
  return n >= 3 && b[0] == 'P' && b[1] == '7' &&
         (b[2] == '\n' || b[2] == '\r' || b[2] == ' ' || b[2] == '\t');
}

// A PCX header: its manufacturer byte, a known version, run-length
// encoding, a known depth, a window whose corners are in order, the
// reserved byte 0, 1, 3 or 4 planes, and a line length that holds a row
// (even, as the format asks, or not, as netpbm writes it).
bool is_pcx(Bytes b, std::size_t n) {
  if (n < 128 || b[0] != 0x0a || b[2] != 1) return false;
  if (b[1] != 0 && b[1] != 2 && b[1] != 3 && b[1] != 4 && b[1] != 5) {
    return false;
  }
  const unsigned depth = b[3];
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8) return false;
  const unsigned x0 = little16(b + 4);
  const unsigned y0 = little16(b + 6);
  const unsigned x1 = little16(b + 8);
  const unsigned y1 = little16(b + 10);
  if (x1 < x0 || y1 < y0 || b[64] != 0) return false;
  if (b[65] != 1 && b[65] != 3 && b[65] != 4) return false;
  const unsigned line = little16(b + 66);
  return line != 0 && line * 8 >= (x1 - x0 + 1) * depth;
}

// A TGA file has no magic at its start. Version 2 ends in a footer; for
// version 1 the header must be one of the image types, with a colour map
// that agrees with its type, non-zero sides (a bitmap file's header has
// zeros where they are), a known depth, and for an uncompressed image no
// fewer bytes than its pixels take.
bool is_tga(Bytes b, std::size_t n) {
  constexpr char kFooter[] = "TRUEVISION-XFILE.";
  if (n >= 26 && std::memcmp(b + n - 18, kFooter, sizeof kFooter) == 0) {
    return true;
  }
  if (n < 18) return false;
  const unsigned map_type = b[1];
  const unsigned type = b[2];
  const bool mapped = type == 1 || type == 9;
  const bool known =
      mapped || type == 2 || type == 3 || type == 10 || type == 11;
  if (!known || map_type != (mapped ? 1U : 0U)) return false;
  const unsigned map_length = little16(b + 5);
  const unsigned map_depth = b[7];
  if (mapped ? map_length == 0 || (map_depth != 15 && map_depth != 16 &&
                                   map_depth != 24 && map_depth != 32)
             : little16(b + 3) != 0 || map_length != 0 || map_depth != 0) {
    return false;
  }
  const std::uint64_t width = little16(b + 12);
  const std::uint64_t height = little16(b + 14);
  const unsigned depth = b[16];
  if (width == 0 || height == 0 || (b[17] & 0xc0) != 0) return false;
  if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) {
    return false;
  }
  const std::uint64_t start =
      18 + b[0] + std::uint64_t{map_length} * ((map_depth + 7) / 8);
  const std::uint64_t pixels = width * height * ((depth + 7) / 8);
  return type >= 9 ? n > start : n >= start + pixels;
}

// The length of the text character at b[0] (printable ASCII, white space
// or a whole UTF-8 sequence), 0 for a byte that is no text.
std::size_t text_char(Bytes b, std::size_t n) {
  const unsigned char c = b[0];
  if (c == '\t' || c == '\n' || c == '\r' || c == '\f' ||
      (c >= 0x20 && c < 0x7f)) {
    return 1;
  }
  const std::size_t length = c >= 0xc2 && c <= 0xdf   ? 2
                             : c >= 0xe0 && c <= 0xef ? 3
                             : c >= 0xf0 && c <= 0xf4 ? 4
                                                      : 0;
  if (length == 0 || length > n) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((b[i] & 0xc0) != 0x80) return 0;
  }
  return length;
}

// Where the text of `b` starts after a UTF-8 byte order mark and white
// space, or null when its first bytes (up to 64) are not all text.
Bytes text_start(Bytes b, std::size_t n, std::size_t& rest) {
  const std::size_t probe = n < 64 ? n : 64;
  for (std::size_t i = 0; i < probe;) {
    // A character cut at the end of the probe still counts.
    const std::size_t length = text_char(b + i, n - i);
    if (length == 0) return nullptr;
    i += length;
  }
  std::size_t at = starts_with(b, n, "\xef\xbb\xbf") ? 3 : 0;
  while (at < n &&
         (b[at] == ' ' || b[at] == '\t' || b[at] == '\n' || b[at] == '\r')) {
    ++at;
  }
  rest = n - at;
  return b + at;
}

bool contains(Bytes b, std::size_t n, const char* text) {
  const std::size_t length = std::strlen(text);
  for (std::size_t at = 0; at + length <= n; ++at) {
    if (std::memcmp(b + at, text, length) == 0) return true;
  }
  return false;
}

bool is_xpm(Bytes b, std::size_t n) {
  std::size_t rest = 0;
  Bytes text = text_start(b, n, rest);
  return text != nullptr && starts_with(text, rest, "/* XPM */");
}

bool is_xbm(Bytes b, std::size_t n) {
  std::size_t rest = 0;
  Bytes text = text_start(b, n, rest);
  const std::size_t line = rest < 256 ? rest : 256;
  return text != nullptr && starts_with(text, rest, "#define ") &&
         contains(text, line, "_width ");
}

bool is_svg(Bytes b, std::size_t n) {
  std::size_t rest = 0;
  Bytes text = text_start(b, n, rest);
  if (text == nullptr) return false;
  const std::size_t head = rest < 4096 ? rest : 4096;
  return starts_with(text, rest, "<svg") ||
         ((starts_with(text, rest, "<?xml") ||
           starts_with(text, rest, "<!--") ||
           starts_with(text, rest, "<!DOCTYPE")) &&
          contains(text, head, "<svg"));
}

bool is_xml(Bytes b, std::size_t n) {
  std::size_t rest = 0;
  Bytes text = text_start(b, n, rest);
  return text != nullptr &&
         (starts_with(text, rest, "<?xml") || starts_with(text, rest, "<!--"));
}

// C source or a header: text whose first token is a comment, a
// preprocessor line or a word that starts a declaration.
bool is_c_text(Bytes b, std::size_t n) {
  std::size_t rest = 0;
  Bytes text = text_start(b, n, rest);
  if (text == nullptr) return false;
  for (const char* start : {"/*", "//", "#include", "#define", "#if", "#pragma",
                            "static ", "const ", "unsigned ", "char ", "int ",
                            "extern ", "typedef ", "BYTE "}) {
    if (starts_with(text, rest, start)) return true;
  }
  return false;
}

struct FormatTest {
  ForeignFormat format;
  bool (*test)(Bytes, std::size_t);
};

// In the order they are tried: the specific text formats before plain C and
// XML text.
constexpr FormatTest kFormats[] = {
    {{"TIFF", "a TIFF image"}, is_tiff}, {{"WebP", "a WebP image"}, is_webp},
    {{"ICO", "an ICO image"}, is_ico},   {{"PAM", "a PAM image"}, is_pam},
    {{"PCX", "a PCX image"}, is_pcx},    {{"TGA", "a TGA image"}, is_tga},
    {{"XPM", "an XPM image"}, is_xpm},   {{"XBM", "an XBM image"}, is_xbm},
    {{"SVG", "an SVG image"}, is_svg},   {{"XML text", "XML text"}, is_xml},
    {{"C text", "C text"}, is_c_text},
};

}  // namespace

const ForeignFormat* foreign_format(const unsigned char* bytes,
                                    std::size_t size) {
  for (const FormatTest& entry : kFormats) {
    if (entry.test(bytes, size)) return &entry.format;
  }
  return nullptr;
}
