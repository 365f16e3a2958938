// SPDX-License-Identifier: MIT
// vornix-font: converts a font (TrueType, OpenType with glyf outlines, BDF)
// into glyph bitmaps in bitmap.inc and a glyph table in font.h, both in the
// directory OUTPUT; with --gfx NAME also NAME.h, the Adafruit GFX form.
//   vornix-font FONT --size PX [options] OUTPUT

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "bitmap.h"
#include "bitmap_pieces.h"
#include "font.h"
#include "image.h"
#include "option_parser.h"
#include "output.h"
#include "platform.h"

namespace {

// Turns one font file into a set of generated files in a single pass. The options are parsed and
// checked against each other before the font is read; the glyphs are then loaded, cropped to their
// ink, packed into strips and rendered as text, all in memory. Up to that point a failure leaves
// its reason in one message buffer and clears one flag, which makes the later steps stand aside.
// Output begins only after everything has been built, and all the files are committed in one call.
constexpr char kUsage[] =
    "usage: vornix-font FONT [--size PX] [--range LIST] [--format LAYOUT]\n"
    "                   [--missing error|skip] [--gfx NAME]\n"
    "                   [--compile PREFIX [--source-suffix SUFFIX]] OUTPUT\n"
    "PX: the em in pixels (needed for TrueType and OpenType fonts)\n"
    "LIST: code points and ranges, e.g. 0x20-0x7E,0xB0 (the default)\n"
    "LAYOUT: mono (default), gray2, gray4, gray8, alpha1, alpha2, alpha4,\n"
    "        alpha8\n"
    "PREFIX: starts the global names and the files (PREFIXfont.inc, .h, .c)\n"
    "        of a font the build compiles\n"
    "OUTPUT: the directory that receives bitmap.inc and font.h\n";

// Exit statuses, those of vornix-image.
constexpr int kUsageError = 1;
// Covers a font that cannot be read, loaded, packed or rendered; the status 3 below is for output
// that fails, the help text included.
constexpr int kFontRefused = 2;
constexpr int kNotWritten = 3;

// A glyph's bitmap number is a byte in font.h, a glyph's index 16 bits.
constexpr std::size_t kBitmapCountLimit = 256;
constexpr std::size_t kGlyphCountLimit = 65535;

void print_error(const char* name, const char* message) {
  std::fprintf(stderr, "vornix-font: %s: %s\n", name, message);
}

// Whether two file names are the same in any case, as they are where file
// names are not told apart by case.
bool same_file_name(const std::string& a, const std::string& b) {
  // Only A to Z are folded, by setting bit 0x20: 'H' is 0x48 and becomes 0x68, 'h'. Other bytes
  // must match exactly.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] | 0x20) : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] | 0x20) : b[i];
    if (x != y) return false;
  }
  return true;
}

// Returns the exit status so that main() can report and leave in one statement. The message and
// the value are joined with nothing between them, so a message that takes a value ends in its own
// space.
int usage_error(const char* message, const char* value) {
  std::fprintf(stderr, "vornix-font: %s%s\n%s", message, value, kUsage);
  return kUsageError;
}

// The font's file name without its directories, as the headers' comments
// name it, with nothing that could end a comment.
std::string source_name(const char* path) {
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p) {
    // Both separators count on every platform, so "fonts/a*b.ttf" gives "b.ttf" with neither of
    // them lost inside: the base becomes "a*b.ttf" and then "a_b.ttf".
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  std::string name = base;
  for (char& c : name) {
    // Bytes from 0x80 up are replaced whether char is signed or not: as negative values they fall
    // below 0x20, as positive ones they lie above 0x7e.
    if (c < 0x20 || c > 0x7e || c == '*') c = '_';
  }
  return name;
}

bool write_bitmaps(Output& out, const std::string& name,
                   const std::vector<std::vector<unsigned char>>& bitmaps) {
  if (!begin_output(out, name.c_str())) return false;
  // One Bitmap serves every strip. Its size, width and height are set anew each time, while bytes
  // past the size may remain from an earlier strip. A strip's length must fit in 16 bits and in
  // the data array.
  static Bitmap bitmap;
  for (std::size_t i = 0; i < bitmaps.size(); ++i) {
    // A strip of glyphs: one row of its bytes.
    bitmap.size = static_cast<std::uint16_t>(bitmaps[i].size());
    bitmap.width = bitmap.size;
    bitmap.height = 1;
    // The data pointer of an empty vector may be null, which memcpy does not allow even for a
    // length of 0.
    if (!bitmaps[i].empty()) {
      std::memcpy(bitmap.data, bitmaps[i].data(), bitmaps[i].size());
    }
    // The block's number is the strip's place in the vector, so the order that pack_glyphs gave
    // must be kept.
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
  const char* prefix = nullptr;
  std::string suffix = ".c";
  const char* files[2] = {};
  int file_count = 0;
  bool have_range = false;
  // These values index kOptions, since arg.option is the position of the matched entry there. A
  // new option goes in the same place in both.
  enum {
    kSize,
    kRange,
    kFormat,
    kMissing,
    kGfx,
    kCompile,
    kSourceSuffix,
    kHelp
  };
  constexpr OptionForm kOptions[] = {
      {"--size", true},          {"--range", true}, {"--format", true},
      {"--missing", true},       {"--gfx", true},   {"--compile", true},
      {"--source-suffix", true}, {"--help", false}};
  ArgumentCursor cursor{argc, argv};
  for (;;) {
    const Argument arg = next_argument(cursor, kOptions, std::size(kOptions));
    const char* value = arg.value;
    switch (arg.kind) {
      case ArgumentKind::kEnd:
        // Leaves only the switch; the break after it then ends the loop. The other cases either
        // return or continue.
        break;
      case ArgumentKind::kOperand:
        // Tested before the store, so a third operand never reaches the array of two.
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
          // Closing flushes the text, so a failed write of the help shows in the exit status.
          return std::fclose(stdout) == 0 ? 0 : kNotWritten;
        }
        if (arg.option == kSize) {
          char* end = nullptr;
          long size = std::strtol(value, &end, 10);
          // strtol would take leading blanks and a sign, so the first character must be 1 to 9:
          // "+12" and "012" are refused. "12px" fails at the end pointer, and an overflowing
          // number comes back as LONG_MAX and fails the limit.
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
        } else if (arg.option == kCompile) {
          std::string problem;
          if (value[0] == '\0') {
            return usage_error(
                "a compiled font needs a prefix for its names and files", "");
          }
          if (!check_prefix(value, problem)) {
            return usage_error(problem.c_str(), "");
          }
          prefix = value;
        } else if (arg.option == kSourceSuffix) {
          // The source needs a name of its own beside the header and the
          // .inc, in the same directory.
          std::string given = value;
          if (given.empty() ||
              given.find_first_of("/\\") != std::string::npos ||
              same_file_name(given, ".h") || same_file_name(given, ".inc")) {
            return usage_error(
                "the source's suffix gives no file of its own beside the "
                "header and the .inc; give one such as .c or .cpp, not ",
                value);
          }
          suffix = given;
        } else if (!is_c_identifier(value)) {
          // The only option left here is --gfx, the others having been taken above.
          return usage_error("the GFX font's name is a C identifier, not ",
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
  const std::string header_name =
      prefix == nullptr ? "font.h" : compiled_font_name(prefix, ".h");
  // Both headers go into the same directory. Without --compile, --gfx font would write font.h
  // twice, and --gfx Font would do the same where case is ignored.
  if (gfx_name != nullptr &&
      same_file_name(std::string(gfx_name) + ".h", header_name)) {
    return usage_error("the GFX font's name gives its file's, and ",
                       (header_name + " is taken: " + gfx_name).c_str());
  }
  if (prefix == nullptr && suffix != ".c") {
    return usage_error("--source-suffix goes with --compile", "");
  }
  // Without --range the request is 0x20 to 0x7E, 95 code points. The result needs no check, as the
  // text is fixed and well formed.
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
  // The buffer belongs to main() and is released whether or not the font loaded. Nothing below may
  // read it, so the Font must not point into it.
  std::free(bytes);
  // The GFX form has 1 bit a pixel, so its own ink.
  Font gfx_font;
  if (loaded && gfx_name != nullptr) {
    // The copy is taken before the main font is cropped, because cropping changes the glyphs in
    // place and the two forms may have different ink thresholds.
    gfx_font = font;
    int threshold = ink_threshold(*find_font_layout("mono"));
    for (FontGlyph& glyph : gfx_font.glyphs) crop_to_ink(glyph, threshold);
  }
  int threshold = ink_threshold(*layout);
  for (FontGlyph& glyph : font.glyphs) crop_to_ink(glyph, threshold);
  std::vector<std::vector<unsigned char>> bitmaps;
  // Each check from here on runs only while loaded is true, so the message still holds the first
  // failure when it is printed.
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
  // With --size 16, a font Sans.ttf is described as "Sans.ttf, 16 pixels an em"; a size of 0 adds
  // nothing.
  if (request.size != 0) {
    source += ", " + std::to_string(request.size) + " pixels an em";
  }
  std::vector<char> gfx;
  if (loaded && gfx_name != nullptr) {
    loaded = gfx_font_text(gfx_font, gfx_name, source.c_str(), gfx, message,
                           sizeof message);
  }
  // The one exit for failures from loading to the GFX text. No output has been begun yet, so there
  // is nothing to roll back.
  if (!loaded) {
    print_error(files[0], message);
    return kFontRefused;
  }
  std::string directory = files[1];
  // back() needs a string that is not empty, which the check of the operands has ensured.
  if (directory.back() != '/' && directory.back() != '\\') directory += '/';
  std::vector<char> header =
      font_header_text(font, *layout, static_cast<int>(bitmaps.size()),
                       source.c_str(), prefix == nullptr ? "" : prefix);
  // The files are committed together: none is replaced unless all are
  // complete. A compiled font's bitmap.inc is named by its prefix, so that
  // the fonts of a program may share a directory.
  std::vector<std::string> names = {
      directory + (prefix == nullptr ? "bitmap.inc"
                                     : compiled_font_name(prefix, ".inc")),
      directory + header_name};
  // The strips have no entry here, so names[i] goes with texts[i - 1]. Every name added below
  // needs its text added in the same step.
  std::vector<std::vector<char>> texts = {header};
  if (prefix != nullptr) {
    names.push_back(directory + compiled_font_name(prefix, suffix.c_str()));
    texts.push_back(font_source_text(font, *layout, bitmaps, source.c_str(),
                                     prefix, suffix.c_str()));
  }
  if (gfx_name != nullptr) {
    names.push_back(directory + gfx_name + ".h");
    texts.push_back(gfx);
  }
  // Room for the most that can be asked for: the bitmaps, the header, the compiled source and the
  // GFX header. Another kind of file needs a larger array.
  Output outputs[4];
  const std::size_t count = names.size();
  // The value count means that nothing failed; a smaller one is the index of the file that did,
  // which also picks the name in the error report.
  std::size_t failed = count;
  int error = 0;
  if (!write_bitmaps(outputs[0], names[0], bitmaps)) {
    failed = 0;
    // Saved at once, because the rollback below may change errno.
    error = errno;
  }
  for (std::size_t i = 1; i < count && failed == count; ++i) {
    if (!write_text_file(outputs[i], names[i], texts[i - 1])) {
      failed = i;
      error = errno;
    }
  }
  if (failed != count) {
    // Only the outputs before the failed one are rolled back. The writers return false just when
    // begin_output fails, so that one was never begun.
    for (std::size_t i = 0; i < failed; ++i) rollback_output(outputs[i]);
  } else {
    // Cleared so that a commit that fails without setting errno is reported as "write error" and
    // not with the text of some earlier error.
    errno = 0;
    failed = commit_outputs(outputs, count);
    error = errno;
  }
  if (failed != count) {
    const std::string text =
        std::string("cannot be written: ") +
        (error != 0 ? std::strerror(error) : "write error");
    print_error(names[failed].c_str(), text.c_str());
    return kNotWritten;
  }
  return 0;
}
