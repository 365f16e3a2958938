// SPDX-License-Identifier: MIT
// The headers for display libraries that the build step writes beside
// bitmap.inc on request: LVGL 9 image descriptors, RGB565 word arrays, and
// a plain table of every bitmap. Each refers to the arrays by the
// <name>_bitmap macros of bitmap_names.h or bitmap_arrays.h, included
// before it.
#ifndef VORNIX_TARGET_HEADERS_H_
#define VORNIX_TARGET_HEADERS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

enum class Target { kLvgl, kWords, kWordsSwapped, kTable };

// The target called `name` ("lvgl", "words", "words-swapped", "table");
// false for any other.
bool parse_target(const char* name, Target& target);

// The header's file name: bitmap_lvgl.h, bitmap_words.h (both word
// targets), bitmap_table.h.
const char* target_file(Target target);

// The layout the target needs when the options name none: rgb565 for LVGL
// and the words, none (false) for the table.
bool target_layout(Target target, LayoutId& layout);

// One bitmap as the headers describe it.
struct TargetBitmap {
  std::string name;
  std::string path;
  bool image;  // converted by the step, so of `layout`
  Layout layout;
  Compression compression;
  unsigned width;
  unsigned height;
  unsigned size;  // bytes stored
  std::uint64_t raw_size;
  const unsigned char* data;
};

// Whether `bitmap` can go into the header of `target`; when not, sets
// `problem` to a sentence naming its file and what to do.
bool check_target(Target target, const TargetBitmap& bitmap,
                  std::string& problem);

// The text of the header of `target` for `bitmaps` in index order; `set`
// names the table (<set>_bitmap_table, else vornix_bitmap_table).
std::string target_header(Target target,
                          const std::vector<TargetBitmap>& bitmaps,
                          const std::string& set);

#endif  // VORNIX_TARGET_HEADERS_H_
