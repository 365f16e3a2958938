// SPDX-License-Identifier: MIT

#include "target_headers.h"

#include <cstdio>
#include <cstring>

#include "layout_table.h"

namespace {

struct TargetName {
  Target target;
  const char* name;
};

constexpr TargetName kTargets[] = {
    {Target::kLvgl, "lvgl"},
    {Target::kWords, "words"},
    {Target::kWordsSwapped, "words-swapped"},
    {Target::kTable, "table"},
};

// The layouts LVGL 9 draws as they are, with its colour format for each
// (lv_color_format_t). LVGL's RGB888 and ARGB8888 are B, G, R (, A) in
// memory; its palettes are lv_color32_t, B, G, R, A.
struct LvglFormat {
  LayoutId id;
  const char* format;
};

constexpr LvglFormat kLvglFormats[] = {
    {LayoutId::kGray8, "LV_COLOR_FORMAT_L8"},
    {LayoutId::kAlpha8, "LV_COLOR_FORMAT_A8"},
    {LayoutId::kRgb565, "LV_COLOR_FORMAT_RGB565"},
    {LayoutId::kRgb565A8, "LV_COLOR_FORMAT_RGB565A8"},
    {LayoutId::kBgr888, "LV_COLOR_FORMAT_RGB888"},
    {LayoutId::kBgra8888, "LV_COLOR_FORMAT_ARGB8888"},
    {LayoutId::kXrgb8888, "LV_COLOR_FORMAT_XRGB8888"},
    {LayoutId::kIndex1, "LV_COLOR_FORMAT_I1"},
    {LayoutId::kIndex2, "LV_COLOR_FORMAT_I2"},
    {LayoutId::kIndex4, "LV_COLOR_FORMAT_I4"},
    {LayoutId::kIndex8, "LV_COLOR_FORMAT_I8"},
};

const char* lvgl_format(LayoutId id) {
  for (const LvglFormat& entry : kLvglFormats) {
    if (entry.id == id) return entry.format;
  }
  return nullptr;
}

// The bytes of a row of pixels, or 0 for a layout whose rows are no unit
// (pages) and for bitmap files.
unsigned stride(const TargetBitmap& bitmap) {
  if (!bitmap.image) return 0;
  const LayoutRow& row = layout_row(bitmap.layout.id);
  if (row.packing == Packing::kPages) return 0;
  return (bitmap.width * static_cast<unsigned>(row.bits) + 7) / 8;
}

const char kDoNotEdit[] = "/* Made by vornix-bitmaps, do not edit: ";

// Stops the compiler when the names header or arrays header that the
// descriptors refer to is not included before them.
std::string needs_names(const std::vector<TargetBitmap>& bitmaps,
                        const char* file) {
  if (bitmaps.empty()) return "";
  return "#ifndef " + bitmaps[0].name + "_bitmap\n#error \"" + file +
         " needs bitmap_names.h (after bitmap.inc) or bitmap_arrays.h "
         "included before it\"\n#endif\n";
}

std::string lvgl_header(const std::vector<TargetBitmap>& bitmaps) {
  std::string text = std::string(kDoNotEdit) +
                     "LVGL 9 image descriptors of the\n"
                     "   bitmaps, <name>_dsc, for lv_image_set_src(). */\n"
                     "#ifndef VORNIX_BITMAP_LVGL_H_\n"
                     "#define VORNIX_BITMAP_LVGL_H_\n\n"
                     "#ifndef LVGL_VERSION_MAJOR\n#include \"lvgl.h\"\n#endif\n"
                     "#if !defined(LVGL_VERSION_MAJOR) || LVGL_VERSION_MAJOR "
                     "!= 9\n"
                     "#error \"bitmap_lvgl.h holds LVGL 9 image descriptors: "
                     "build against LVGL 9, or make the bitmaps without "
                     "--target lvgl\"\n#endif\n" +
                     needs_names(bitmaps, "bitmap_lvgl.h") +
                     // Designated, so that the fields LVGL adds stay 0; in
                     // order for C++ before C++20. The fields left out are
                     // no fault, whatever -Wextra says of them in C++.
                     "#if defined(__cplusplus) && __cplusplus < 202002L\n"
                     "#define VORNIX_LV(field)\n#else\n"
                     "#define VORNIX_LV(field) .field =\n#endif\n"
                     "#if defined(__GNUC__)\n#pragma GCC diagnostic push\n"
                     "#pragma GCC diagnostic ignored "
                     "\"-Wmissing-field-initializers\"\n#endif\n\n";
  for (const TargetBitmap& bitmap : bitmaps) {
    const char* flags = bitmap.compression == Compression::kNone
                            ? "0"
                            : "LV_IMAGE_FLAGS_COMPRESSED";
    char line[1024];
    std::snprintf(
        line, sizeof line,
        "static const lv_image_dsc_t %s_dsc = {\n"
        "    VORNIX_LV(header){VORNIX_LV(magic) LV_IMAGE_HEADER_MAGIC,\n"
        "                      VORNIX_LV(cf) %s,\n"
        "                      VORNIX_LV(flags) %s,\n"
        "                      VORNIX_LV(w) %u, VORNIX_LV(h) %u,\n"
        "                      VORNIX_LV(stride) %u},\n"
        "    VORNIX_LV(data_size) %u,\n"
        "    VORNIX_LV(data) %s_bitmap};\n",
        bitmap.name.c_str(), lvgl_format(bitmap.layout.id), flags, bitmap.width,
        bitmap.height, stride(bitmap), bitmap.size, bitmap.name.c_str());
    text += line;
  }
  return text +
         "#if defined(__GNUC__)\n#pragma GCC diagnostic pop\n#endif\n"
         "#undef VORNIX_LV\n\n#endif\n";
}

std::string words_header(const std::vector<TargetBitmap>& bitmaps,
                         bool swapped) {
  std::string text =
      std::string(kDoNotEdit) + "the RGB565 pixels of the bitmaps as\n" +
      (swapped ? "   16-bit words with their bytes swapped, for a display "
                 "that takes the high\n   byte first as the words are sent "
                 "from memory"
               : "   16-bit words, (R>>3)<<11 | (G>>2)<<5 | (B>>3), for the "
                 "calls that take\n   words") +
      ": <name>_words, <name>_word_count words. */\n"
      "#ifndef VORNIX_BITMAP_WORDS_H_\n#define VORNIX_BITMAP_WORDS_H_\n\n"
      "#include <stdint.h>\n\n";
  for (const TargetBitmap& bitmap : bitmaps) {
    const unsigned count = bitmap.size / 2;
    text += "#define " + bitmap.name + "_word_count " + std::to_string(count) +
            "\n";
    text += "static const uint16_t " + bitmap.name + "_words[" +
            std::to_string(count == 0 ? 1 : count) + "] = {";
    for (unsigned i = 0; i < count; ++i) {
      unsigned low = bitmap.data[2 * i];
      unsigned high = bitmap.data[2 * i + 1];
      unsigned word = swapped ? (low << 8 | high) : (high << 8 | low);
      char value[16];
      std::snprintf(value, sizeof value, "%s0x%04x", i % 8 == 0 ? "\n  " : " ",
                    word);
      text += value;
      if (i + 1 < count) text += ',';
    }
    text += count == 0 ? "0};\n" : "\n};\n";
  }
  return text + "\n#endif\n";
}

std::string table_header(const std::vector<TargetBitmap>& bitmaps,
                         const std::string& set) {
  const std::string table =
      (set.empty() ? std::string("vornix") : set) + "_bitmap_table";
  std::string text =
      std::string(kDoNotEdit) +
      "every bitmap in a table of vornix's\n"
      "   own, for code that loops over them: " +
      table +
      "[VORNIX_BITMAP_COUNT]. */\n"
      "#ifndef VORNIX_BITMAP_TABLE_H_\n#define VORNIX_BITMAP_TABLE_H_\n\n" +
      needs_names(bitmaps, "bitmap_table.h") +
      "#ifndef VORNIX_BITMAP_ENTRY\n#define VORNIX_BITMAP_ENTRY\n"
      "struct vornix_bitmap {\n"
      "  const char *name;\n"
      "  const char *layout;  /* \"\" for a bitmap file */\n"
      "  unsigned width;\n"
      "  unsigned height;\n"
      "  unsigned stride;  /* bytes a row; 0 for pages and bitmap files */\n"
      "  unsigned long size;  /* bytes of data */\n"
      "  const unsigned char *data;\n"
      "  unsigned compression;  /* 0 none, 1 RLE, 2 LZ4 (vornix_decoders) */\n"
      "  unsigned long raw_size;  /* bytes of the data unpacked */\n"
      "};\n#endif\n\n"
      "static const struct vornix_bitmap " +
      table + "[" + std::to_string(bitmaps.empty() ? 1 : bitmaps.size()) +
      "] = {\n";
  for (const TargetBitmap& bitmap : bitmaps) {
    char line[512];
    std::snprintf(
        line, sizeof line,
        "    {\"%s\", \"%s\", %u, %u, %u, %u, %s_bitmap, %u, "
        "%llu},\n",
        bitmap.name.c_str(), bitmap.image ? layout_name(bitmap.layout) : "",
        bitmap.width, bitmap.height, stride(bitmap), bitmap.size,
        bitmap.name.c_str(), static_cast<unsigned>(bitmap.compression),
        static_cast<unsigned long long>(bitmap.raw_size));
    text += line;
  }
  if (bitmaps.empty()) text += "    {\"\", \"\", 0, 0, 0, 0, 0, 0, 0},\n";
  return text + "};\n\n#endif\n";
}

}  // namespace

bool parse_target(const char* name, Target& target) {
  for (const TargetName& entry : kTargets) {
    if (std::strcmp(entry.name, name) == 0) {
      target = entry.target;
      return true;
    }
  }
  return false;
}

const char* target_file(Target target) {
  switch (target) {
    case Target::kLvgl:
      return "bitmap_lvgl.h";
    case Target::kWords:
    case Target::kWordsSwapped:
      return "bitmap_words.h";
    case Target::kTable:
      break;
  }
  return "bitmap_table.h";
}

bool target_layout(Target target, LayoutId& layout) {
  if (target == Target::kTable) return false;
  layout = LayoutId::kRgb565;
  return true;
}

bool check_target(Target target, const TargetBitmap& bitmap,
                  std::string& problem) {
  const std::string file = bitmap.path + ": ";
  if (target == Target::kTable) return true;
  const char* option = target == Target::kLvgl    ? "--target lvgl"
                       : target == Target::kWords ? "--target words"
                                                  : "--target words-swapped";
  if (!bitmap.image) {
    problem = file + "a bitmap file, whose layout the step does not know; " +
              option + " takes images";
    return false;
  }
  const LayoutRow& row = layout_row(bitmap.layout.id);
  if (target != Target::kLvgl) {
    if (bitmap.layout.id != LayoutId::kRgb565) {
      problem = file + option + " takes rgb565, not " + row.name +
                "; give --format rgb565";
      return false;
    }
    if (bitmap.compression != Compression::kNone) {
      problem = file + option +
                " holds the pixels themselves; give no --compress with it";
      return false;
    }
    return true;
  }
  if (lvgl_format(bitmap.layout.id) == nullptr) {
    problem = file + "LVGL 9 draws no " + row.name +
              "; give --format rgb565, rgb565a8, bgr888, bgra8888, xrgb8888, "
              "gray8, alpha8, index1, index2, index4 or index8";
    return false;
  }
  if (palette_entries(row) > 0 &&
      bitmap.layout.palette != PaletteFormat::kBgra8888) {
    problem = file + "LVGL's palettes are bgra8888; give --palette-format " +
              "bgra8888 with --target lvgl";
    return false;
  }
  if (palette_entries(row) > 0 && bitmap.compression != Compression::kNone) {
    problem = file + "an index layout's palette stands before the " +
              "container, where LVGL does not look for it; give no " +
              "--compress with --target lvgl and " + row.name;
    return false;
  }
  return true;
}

std::string target_header(Target target,
                          const std::vector<TargetBitmap>& bitmaps,
                          const std::string& set) {
  switch (target) {
    case Target::kLvgl:
      return lvgl_header(bitmaps);
    case Target::kWords:
      return words_header(bitmaps, false);
    case Target::kWordsSwapped:
      return words_header(bitmaps, true);
    case Target::kTable:
      break;
  }
  return table_header(bitmaps, set);
}
