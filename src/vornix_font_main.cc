// SPDX-License-Identifier: MIT
// vornix-font: converts a font (TrueType, OpenType with glyf outlines, BDF)
// into glyph bitmaps in bitmap.inc and a glyph table in font.h, both in the
// directory OUTPUT; with --gfx NAME also NAME.h, the Adafruit GFX form.
//   vornix-font FONT --size PX [options] OUTPUT

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "bitmap.h"
#include "font.h"
#include "image.h"
#include "option_parser.h"
#include "output.h"
#include "platform.h"

namespace {

constexpr char kUsage[] =
    "usage: vornix-font FONT [--size PX] [--range LIST] [--format LAYOUT]\n"
    "                   [--missing error|skip] [--gfx NAME] OUTPUT\n"
    "PX: the em in pixels (needed for TrueType and OpenType fonts)\n"
    "LIST: code points and ranges, e.g. 0x20-0x7E,0xB0 (the default)\n"
    "LAYOUT: mono (default), gray2, gray4, gray8, alpha1, alpha2, alpha4,\n"
    "        alpha8\n"
    "OUTPUT: the directory that receives bitmap.inc and font.h\n";

// Exit statuses, those of vornix-image.
constexpr int kUsageError = 1;
constexpr int kFontRefused = 2;
constexpr int kNotWritten = 3;

// A glyph's bitmap number is a byte in font.h, a glyph's index 16 bits.
constexpr std::size_t kBitmapCountLimit = 256;
constexpr std::size_t kGlyphCountLimit = 65535;

void print_error(const char* name, const char* message) {
  std::fprintf(stderr, "vornix-font: %s: %s\n", name, message);
}

// Whether the GFX form's file NAME.h would be font.h, in any case, as it
// is where file names are not told apart by case.
bool names_font_header(const char* name) {
  const char* font = "font";
  for (; *name != '\0' && *font != '\0'; ++name, ++font) {
    if ((*name | 0x20) != *font) return false;
  }
  return *name == '\0' && *font == '\0';
}

int usage_error(const char* message, const char* value) {
  std::fprintf(stderr, "vornix-font: %s%s\n%s", message, value, kUsage);
  return kUsageError;
}

// The font's file name without its directories, as the headers' comments
// name it, with nothing that could end a comment.
std::string source_name(const char* path) {
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  std::string name = base;
  for (char& c : name) {
    if (c < 0x20 || c > 0x7e || c == '*') c = '_';
  }
  return name;
}

bool write_bitmaps(Output& out, const std::string& name,
                   const std::vector<std::vector<unsigned char>>& bitmaps) {
  if (!begin_output(out, name.c_str())) return false;
  static Bitmap bitmap;
  for (std::size_t i = 0; i < bitmaps.size(); ++i) {
    // A strip of glyphs: one row of its bytes.
    bitmap.size = static_cast<std::uint16_t>(bitmaps[i].size());
    bitmap.width = bitmap.size;
    bitmap.height = 1;
    if (!bitmaps[i].empty()) {
      std::memcpy(bitmap.data, bitmaps[i].data(), bitmaps[i].size());
    }
    write_block(out, static_cast<int>(i), bitmap);
  }
  flush_blocks(out);
  return true;
}

bool write_text_file(Output& out, const std::string& name,
                     const std::vector<char>& text) {
  if (!begin_output(out, name.c_str())) return false;
  write_output(out, text.data(), text.size());
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  start_program(argc, argv);
  FontRequest request;
  const FontLayout* layout = find_font_layout("mono");
  const char* gfx_name = nullptr;
  const char* files[2] = {};
  int file_count = 0;
  bool have_range = false;
  enum { kSize, kRange, kFormat, kMissing, kGfx, kHelp };
  constexpr OptionSpec kOptions[] = {{"--size", true},   {"--range", true},
                                     {"--format", true}, {"--missing", true},
                                     {"--gfx", true},    {"--help", false}};
  ArgumentCursor cursor{argc, argv};
  for (;;) {
    const Argument arg = next_argument(cursor, kOptions, std::size(kOptions));
    const char* value = arg.value;
    switch (arg.kind) {
      case ArgumentKind::kEnd:
        break;
      case ArgumentKind::kOperand:
        if (file_count == 2)
          return usage_error("one font and one directory, not more: ", value);
        files[file_count++] = value;
        continue;
      case ArgumentKind::kUnknown:
        return usage_error("unknown option ", value);
      case ArgumentKind::kMissingValue:
        return usage_error("a value must follow ", kOptions[arg.option].name);
      case ArgumentKind::kUnwantedValue:
        return usage_error("no value goes with ", kOptions[arg.option].name);
      case ArgumentKind::kOption:
        if (arg.option == kHelp) {
          std::fputs(kUsage, stdout);
          return std::fclose(stdout) == 0 ? 0 : kNotWritten;
        }
        if (arg.option == kSize) {
          char* end = nullptr;
          long size = std::strtol(value, &end, 10);
          if (value[0] < '1' || value[0] > '9' || *end != '\0' || size < 1 ||
              size > kFontSizeLimit) {
            return usage_error(
                "the size is a whole number of pixels from 1 to 1024, not ",
                value);
          }
          request.size = static_cast<int>(size);
        } else if (arg.option == kRange) {
          if (!parse_code_points(value, request.code_points)) {
            return usage_error(
                "a range is code points and A-B ranges separated by commas, "
                "each decimal, 0xHEX or U+HEX, not ",
                value);
          }
          have_range = true;
        } else if (arg.option == kFormat) {
          layout = find_font_layout(value);
          if (layout == nullptr) return usage_error("unknown layout ", value);
        } else if (arg.option == kMissing) {
          if (std::strcmp(value, "skip") != 0 &&
              std::strcmp(value, "error") != 0) {
            return usage_error("--missing is error or skip, not ", value);
          }
          request.skip_missing = std::strcmp(value, "skip") == 0;
        } else if (!is_c_identifier(value)) {
          return usage_error("the GFX font's name is a C identifier, not ",
                             value);
        } else if (names_font_header(value)) {
          return usage_error(
              "the GFX font's name gives its file's, and font.h "
              "is taken: ",
              value);
        } else {
          gfx_name = value;
        }
        continue;
    }
    break;
  }
  if (file_count != 2)
    return usage_error("a font and an output directory are needed", "");
  if (files[1][0] == '\0')
    return usage_error("the output directory is empty", "");
  if (!have_range) parse_code_points("0x20-0x7E", request.code_points);

  char message[512];
  unsigned char* bytes = nullptr;
  std::size_t size = 0;
  if (!read_image_file(files[0], bytes, size, message, sizeof message)) {
    print_error(files[0], message);
    return kFontRefused;
  }
  if (size > kFontFileLimit) {
    std::free(bytes);
    std::snprintf(message, sizeof message,
                  "is larger than %zu bytes, the largest font taken",
                  kFontFileLimit);
    print_error(files[0], message);
    return kFontRefused;
  }
  Font font;
  bool loaded = load_font(bytes, size, request, font, message, sizeof message);
  std::free(bytes);
  // The GFX form has 1 bit a pixel, so its own ink.
  Font gfx_font;
  if (loaded && gfx_name != nullptr) {
    gfx_font = font;
    int threshold = ink_threshold(*find_font_layout("mono"));
    for (FontGlyph& glyph : gfx_font.glyphs) crop_to_ink(glyph, threshold);
  }
  int threshold = ink_threshold(*layout);
  for (FontGlyph& glyph : font.glyphs) crop_to_ink(glyph, threshold);
  std::vector<std::vector<unsigned char>> bitmaps;
  if (loaded && font.glyphs.size() > kGlyphCountLimit) {
    std::snprintf(message, sizeof message, "%zu glyphs are more than %zu",
                  font.glyphs.size(), kGlyphCountLimit);
    loaded = false;
  }
  loaded =
      loaded && pack_glyphs(*layout, font, bitmaps, message, sizeof message);
  if (loaded && bitmaps.size() > kBitmapCountLimit) {
    std::snprintf(message, sizeof message,
                  "the glyphs take %zu bitmaps, more than %zu", bitmaps.size(),
                  kBitmapCountLimit);
    loaded = false;
  }
  std::string source = source_name(files[0]);
  if (request.size != 0) {
    source += ", " + std::to_string(request.size) + " pixels an em";
  }
  std::vector<char> gfx;
  if (loaded && gfx_name != nullptr) {
    loaded = gfx_font_text(gfx_font, gfx_name, source.c_str(), gfx, message,
                           sizeof message);
  }
  if (!loaded) {
    print_error(files[0], message);
    return kFontRefused;
  }
  std::string directory = files[1];
  if (directory.back() != '/' && directory.back() != '\\') directory += '/';
  std::vector<char> header = font_header_text(
      font, *layout, static_cast<int>(bitmaps.size()), source.c_str());
  // The files are committed together: none is replaced unless all are
  // complete.
  std::string names[3] = {
      directory + "bitmap.inc", directory + "font.h",
      gfx_name != nullptr ? directory + gfx_name + ".h" : std::string()};
  Output outputs[3];
  std::size_t count = gfx_name != nullptr ? 3 : 2;
  std::size_t failed = count;
  if (!write_bitmaps(outputs[0], names[0], bitmaps)) {
    failed = 0;
  } else if (!write_text_file(outputs[1], names[1], header)) {
    failed = 1;
  } else if (count == 3 && !write_text_file(outputs[2], names[2], gfx)) {
    failed = 2;
  }
  if (failed != count) {
    for (std::size_t i = 0; i < failed; ++i) rollback_output(outputs[i]);
  } else {
    failed = commit_outputs(outputs, count);
  }
  if (failed != count) {
    print_error(names[failed].c_str(), "cannot be written");
    return kNotWritten;
  }
  return 0;
}
