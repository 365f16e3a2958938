// SPDX-License-Identifier: MIT
// The one table and parser of the image options, as every program takes
// them, and the image files known by name.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include <string>
#include <vector>

#include "image.h"
#include "layout_table.h"
#include "palette.h"
#include "platform.h"

namespace {

// Reads image options one at a time into ImageOptions, checks them as a set, and builds the usage
// text from the same tables. parse_image_option() offers each name to parse_shape_option() first,
// then tries its own; a name that matches nothing ends up as --palette, so callers should pass
// only names from this table. Rules that involve two options are mostly left to
// check_image_options(), to be called after the last one, because options may come in any order.
// The last field marks the options that image_usage() leaves out unless asked for parts.
constexpr ImageOption kOptions[] = {
    {"--format", "LAYOUT", false},
    {"--threshold", "N", false},
    {"--invert", nullptr, false},
    {"--background", "RRGGBB", false},
    {"--dither", "MODE", false},
    {"--palette-format", "FORMAT", false},
    {"--quantize", "median-cut", false},
    {"--palette", "FILE", false},
    {"--compress", "METHOD", false},
    {"--compress-always", nullptr, false},
    {"--orient", nullptr, false},
    {"--crop", "X,Y,W,H", false},
    {"--rotate", "90|180|270", false},
    {"--flip", "horizontal|vertical", false},
    {"--resize", "WxH", false},
    {"--fit", "stretch|contain|cover", false},
    {"--tile", "WxH", true},
    {"--tile-count", "N", true},
    {"--tile-first", "N", true},
    {"--strips", nullptr, true},
    {"--frames", nullptr, true},
};

// A whole number from `low` to `high`, as typed: digits alone.
bool parse_whole(const char* text, long low, long high, int& number) {
  // strtol() would skip leading blanks and take a sign; this refuses " 5", "+5" and an empty text.
  if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
  char* end = nullptr;
  // strtol() sets errno on overflow but does not clear it, so an old error would look like a new
  // one.
  errno = 0;
  long value = std::strtol(text, &end, 10);
  // `number` is written only once the whole text has passed.
  if (*end != '\0' || errno != 0 || value < low || value > high) return false;
  number = static_cast<int>(value);
  return true;
}

// `count` whole numbers from `low` to 65535 separated by `separator`.
bool parse_numbers(const std::string& text, char separator, long low, int count,
                   int* numbers) {
  std::size_t at = 0;
  for (int i = 0; i < count; ++i) {
    // The last number takes all the text that is left, so a fifth value in "1,2,3,4,5" makes the
    // piece "4,5", which parse_whole() refuses.
    std::size_t end = i + 1 < count ? text.find(separator, at) : text.size();
    if (end == std::string::npos) return false;
    if (!parse_whole(text.substr(at, end - at).c_str(), low, 65535,
                     numbers[i])) {
      return false;
    }
    at = end + 1;
  }
  return true;
}

struct FitName {
  Fit fit;
  const char* name;
};
constexpr FitName kFits[] = {
    {Fit::kStretch, "stretch"},
    {Fit::kContain, "contain"},
    {Fit::kCover, "cover"},
};

// The transforms' and parts' options; false when `name` is none of them.
bool parse_shape_option(const std::string& name, const std::string& given,
                        ImageOptions& options, std::string& problem,
                        bool& parsed) {
  ImageTransform& t = options.transform;
  ImageParts& parts = options.parts;
  // One kind of parts: the option's own, or none yet.
  const PartKind kind = name == "--strips"   ? PartKind::kStrips
                        : name == "--tile"   ? PartKind::kTiles
                        : name == "--frames" ? PartKind::kFrames
                                             : PartKind::kWhole;
  // Giving the same kind twice is no clash: a second --tile simply replaces the first one's size.
  const bool both_cut = kind != PartKind::kWhole &&
                        parts.kind != PartKind::kWhole && parts.kind != kind;
  // The return value says whether the name belongs here, `parsed` whether its value was good; the
  // caller looks at `parsed` only after a true return.
  parsed = true;
  if (name == "--orient") {
    t.orient = true;
  } else if (name == "--strips" || name == "--frames") {
    parsed = !both_cut;
    if (parsed) parts.kind = kind;
  } else if (name == "--crop") {
    int n[4] = {};
    // The corner may be at 0, but an empty rectangle is refused.
    parsed = parse_numbers(given, ',', 0, 4, n) && n[2] > 0 && n[3] > 0;
    if (parsed) {
      t.crop = true;
      t.crop_x = n[0], t.crop_y = n[1], t.crop_width = n[2];
      t.crop_height = n[3];
    }
  } else if (name == "--rotate") {
    parsed = given == "90" || given == "180" || given == "270";
    if (parsed) t.rotate = std::atoi(given.c_str());
  } else if (name == "--flip") {
    // The row is the flip being added, the column the flip so far, so flips add up: horizontal and
    // then vertical gives kBoth, and horizontal twice stays horizontal. The columns follow the
    // numeric order of Flip's values, which must not change without this table.
    constexpr Flip kAdded[2][4] = {
        {Flip::kHorizontal, Flip::kHorizontal, Flip::kBoth, Flip::kBoth},
        {Flip::kVertical, Flip::kBoth, Flip::kVertical, Flip::kBoth}};
    const int which = given == "horizontal" ? 0 : given == "vertical" ? 1 : -1;
    parsed = which >= 0;
    if (parsed) t.flip = kAdded[which][static_cast<int>(t.flip)];
  } else if (name == "--resize" || name == "--tile") {
    int n[2] = {};
    // Sides start at 1, which leaves a resize_width of 0 free to mean that --resize was not given.
    parsed = parse_numbers(given, 'x', 1, 2, n);
    if (parsed && name == "--resize") {
      t.resize_width = n[0], t.resize_height = n[1];
    } else if (parsed && !both_cut) {
      parts.kind = PartKind::kTiles;
      parts.tile_width = n[0], parts.tile_height = n[1];
    }
    // For --resize, `kind` is kWhole and both_cut therefore false, so a clash can only fail
    // --tile.
    parsed = parsed && !both_cut;
  } else if (name == "--fit") {
    parsed = false;
    for (const FitName& entry : kFits) {
      if (given == entry.name) {
        t.fit = entry.fit;
        parsed = true;
      }
    }
    // Noted apart from the value, since check_image_options() must tell a given --fit from the
    // default.
    t.fit_given = true;
  } else if (name == "--tile-count" || name == "--tile-first") {
    const bool count = name == "--tile-count";
    // A count starts at 1, but the first tile may be number 0; both end at 16777216.
    parsed = parse_whole(given.c_str(), count ? 1 : 0, 1L << 24,
                         count ? parts.count : parts.first);
    (count ? parts.count_given : parts.first_given) = true;
  } else {
    return false;
  }
  if (!parsed) {
    // The clash is reported ahead of a bad value when --tile has both.
    if (both_cut) {
      problem = "--tile, --strips and --frames each cut the image: give one";
    } else {
      const char* value = "";
      for (const ImageOption& option : kOptions) {
        // `value` cannot become null here: the options without one either always parse or fail
        // only through the clash above.
        if (name == option.name) value = option.value;
      }
      problem = name + " takes " + value + ", not " + given;
    }
  }
  return true;
}

struct DitherName {
  Dither dither;
  const char* name;
};
// image_usage() marks the first entry as the default, so kNone must stay first.
constexpr DitherName kDithers[] = {
    {Dither::kNone, "none"},
    {Dither::kFloydSteinberg, "floyd-steinberg"},
    {Dither::kAtkinson, "atkinson"},
    {Dither::kBayer4, "bayer4"},
    {Dither::kBayer8, "bayer8"},
};

struct PaletteFormatName {
  PaletteFormat format;
  const char* name;
};
// The first entry is shown as the default here too.
constexpr PaletteFormatName kPaletteFormats[] = {
    {PaletteFormat::kBgra8888, "bgra8888"},
    {PaletteFormat::kRgb565, "rgb565"},
    {PaletteFormat::kRgb888, "rgb888"},
};

// A threshold as typed: a whole number from 0 to 256.
bool parse_threshold(const char* text, int& threshold) {
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  // 256 is allowed although luminance ends at 255, so that even white can count as ink. The digit
  // test refuses the sign and the leading blanks strtol() would take.
  if (end == text || *end != '\0' || errno != 0 || value < 0 || value > 256 ||
      !std::isdigit(static_cast<unsigned char>(*text))) {
    return false;
  }
  threshold = static_cast<int>(value);
  return true;
}

// A background as typed: RRGGBB in hexadecimal, with or without a '#'.
bool parse_background(const char* text, unsigned char* rgb) {
  if (*text == '#') ++text;
  if (std::strlen(text) != 6) return false;
  for (int i = 0; i < 6; ++i) {
    // Each character is tested because strtoul() would also take a sign or a prefix: "0x12ab" has
    // six characters too.
    if (std::isxdigit(static_cast<unsigned char>(text[i])) == 0) return false;
  }
  unsigned long value = std::strtoul(text, nullptr, 16);
  // The casts keep the low 8 bits of each shift: ff8000 gives 255, 128 and 0.
  rgb[0] = static_cast<unsigned char>(value >> 16);
  rgb[1] = static_cast<unsigned char>(value >> 8);
  rgb[2] = static_cast<unsigned char>(value);
  return true;
}

// Appends `words` to `text` as a list wrapped before column 78, the lines
// after the first indented by `indent` blanks; the first word marked as
// the default when `default_first`.
void append_wrapped(std::string& text, std::size_t indent,
                    const std::vector<std::string>& words,
                    const char* separator, bool default_first) {
  // The length of the last line so far. Without a line break rfind() gives npos, and the unsigned
  // arithmetic wraps round to the whole length.
  std::size_t column = text.size() - text.rfind('\n') - 1;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string word = words[i];
    if (default_first && i == 0) word += " (default)";
    // The separator is part of the word, so it ends a line and never starts one.
    if (i + 1 < words.size()) word += separator;
    // The 1 is the blank before the word: at column 70 a word of 7 characters still fits, one of 8
    // moves to the next line. The first word is never moved, however long it is.
    if (i > 0 && column + 1 + word.size() > 78) {
      text += '\n';
      text.append(indent, ' ');
      column = indent;
    } else if (i > 0) {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
  }
  text += '\n';
}

}  // namespace

// The table is static: callers read it in place and must not free it.
const ImageOption* image_option_list(std::size_t& count) {
  count = sizeof kOptions / sizeof kOptions[0];
  return kOptions;
}

bool parse_image_option(const char* name, const char* value,
                        ImageOptions& options, std::string& problem) {
  // An option without a value may come with null. Those that take one need a real string, as
  // several branches below read `value` itself.
  const std::string given = value != nullptr ? value : "";
  bool parsed = false;
  // True means the name was dealt with, for good or ill; `problem` is then already set if it
  // failed.
  if (parse_shape_option(name, given, options, problem, parsed)) return parsed;
  if (std::strcmp(name, "--invert") == 0) {
    options.invert = true;
    return true;
  }
  if (std::strcmp(name, "--format") == 0) {
    if (parse_layout(value, options.layout.id)) return true;
    problem = "unknown layout " + given;
    return false;
  }
  if (std::strcmp(name, "--threshold") == 0) {
    if (parse_threshold(value, options.threshold)) return true;
    problem = "the threshold is a whole number from 0 to 256, not " + given;
    return false;
  }
  if (std::strcmp(name, "--background") == 0) {
    if (parse_background(value, options.background)) return true;
    problem = "the background is RRGGBB in hexadecimal, not " + given;
    return false;
  }
  if (std::strcmp(name, "--dither") == 0) {
    for (const DitherName& entry : kDithers) {
      if (given == entry.name) {
        options.dither = entry.dither;
        return true;
      }
    }
    problem = "unknown dither mode " + given;
    return false;
  }
  if (std::strcmp(name, "--palette-format") == 0) {
    for (const PaletteFormatName& entry : kPaletteFormats) {
      if (given == entry.name) {
        options.layout.palette = entry.format;
        return true;
      }
    }
    problem = "unknown palette format " + given;
    return false;
  }
  if (std::strcmp(name, "--compress") == 0) {
    if (parse_compression(value, options.compression)) return true;
    problem = "unknown compression " + given;
    return false;
  }
  if (std::strcmp(name, "--compress-always") == 0) {
    options.compress_always = true;
    return true;
  }
  if (std::strcmp(name, "--quantize") == 0) {
    if (given == "median-cut") {
      options.median_cut = true;
      return true;
    }
    problem = "unknown quantizer " + given + "; the one there is is median-cut";
    return false;
  }
  // --palette
  return read_palette_file(value, options, problem);
}

// Stops at the first rule broken, so `problem` names one fault even when there are several.
bool check_image_options(const ImageOptions& options, std::string& problem) {
  if (options.transform.fit_given && options.transform.resize_width == 0) {
    problem = "--fit is for --resize, which is not given";
    return false;
  }
  if ((options.parts.count_given || options.parts.first_given) &&
      options.parts.kind != PartKind::kTiles) {
    // When both were given, only --tile-count is named.
    problem = std::string(options.parts.count_given ? "--tile-count"
                                                    : "--tile-first") +
              " is for --tile, which is not given";
    return false;
  }
  const LayoutRow& row = layout_row(options.layout.id);
  if (options.compress_always && options.compression == Compression::kNone) {
    problem = "--compress-always needs --compress";
    return false;
  }
  if (options.dither != Dither::kNone && !layout_dithers(row)) {
    problem = std::string(
                  "--dither is for the layouts with fewer than 8 bits "
                  "a channel, not ") +
              row.name;
    return false;
  }
  const int entries = palette_entries(row);
  // 0 entries stands for a layout without a palette, where neither way of choosing one has a use.
  if (entries == 0 && (options.median_cut || options.palette_entries > 0)) {
    problem = std::string(options.median_cut ? "--quantize" : "--palette") +
              " is for the index layouts, not " + row.name;
    return false;
  }
  if (options.median_cut && options.palette_entries > 0) {
    problem = "--quantize and --palette both choose the palette: give one";
    return false;
  }
  // A layout without a palette has been dealt with above, so this is about size alone: for 16
  // entries, a file of 16 passes and one of 17 does not.
  if (options.palette_entries > entries) {
    problem = options.palette_file + ": " +
              std::to_string(options.palette_entries) +
              " palette entries, more than the " + std::to_string(entries) +
              " an " + row.name + " palette holds";
    return false;
  }
  return true;
}

std::string layout_help() {
  std::size_t count = 0;
  const LayoutRow* rows = layout_rows(count);
  std::string text = "layouts:\n";
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = rows[i].name;
    // Pads the name so the summaries line up; a name longer than 12 characters would be cut.
    name.resize(12, ' ');
    text += "  " + name + rows[i].summary + "\n";
  }
  return text;
}

std::string image_usage(std::size_t indent, bool with_parts) {
  // The text starts with the indent already in it, which append_wrapped() counts as the first
  // line's column.
  std::string text(indent, ' ');
  std::vector<std::string> words;
  for (const ImageOption& option : kOptions) {
    if (option.parts && !with_parts) continue;
    std::string word = "[";
    word += option.name;
    if (option.value != nullptr) {
      word += ' ';
      word += option.value;
    }
    word += ']';
    words.push_back(word);
  }
  append_wrapped(text, indent, words, "", false);
  std::size_t count = 0;
  const LayoutRow* rows = layout_rows(count);
  words.clear();
  for (std::size_t i = 0; i < count; ++i) words.emplace_back(rows[i].name);
  text += "LAYOUT: ";
  // 8 is the width of "LAYOUT: ", so wrapped lines start below the first name. The first row is
  // marked as the default, which makes the order of the rows matter.
  append_wrapped(text, 8, words, ",", true);
  words.clear();
  for (const DitherName& entry : kDithers) words.emplace_back(entry.name);
  text += "MODE: ";
  append_wrapped(text, 8, words, ",", true);
  words.clear();
  for (const PaletteFormatName& entry : kPaletteFormats)
    words.emplace_back(entry.name);
  text += "FORMAT: ";
  append_wrapped(text, 8, words, ",", true);
  words.clear();
  // These are listed by hand, so a new method has to be added here to show up in the usage text.
  // None is marked as the default.
  for (Compression method : {Compression::kRle, Compression::kLz4})
    words.emplace_back(compression_name(method));
  text += "METHOD: ";
  append_wrapped(text, 8, words, ",", false);
  return text;
}

// Goes by the name alone; the file is not opened.
bool is_image_name(const char* name) {
  const char* dot = std::strrchr(name, '.');
  // A slash after the last dot means the dot is in a directory's name, as in "shots.d/readme", and
  // the file has no extension.
  if (dot == nullptr || std::strpbrk(dot, "/\\") != nullptr) return false;
  char extension[6] = {};
  std::size_t length = std::strlen(dot + 1);
  // The array holds 5 characters and the closing zero. Longer extensions cannot match, as the
  // longest known one has 4, and a name that ends in a dot is refused as well.
  if (length == 0 || length >= sizeof extension) return false;
  for (std::size_t i = 0; i < length; ++i) {
    // tolower() is undefined for negative values, which a plain char can hold, hence the cast;
    // "PNG" and "png" then compare alike.
    extension[i] =
        static_cast<char>(std::tolower(static_cast<unsigned char>(dot[1 + i])));
  }
  for (const char* known :
       {"png", "gif", "bmp", "jpg", "jpeg", "pbm", "pgm", "ppm", "pnm"}) {
    if (std::strcmp(extension, known) == 0) return true;
  }
  return false;
}
