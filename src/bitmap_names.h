// SPDX-License-Identifier: MIT
// The names bitmap_names.h gives the blocks of bitmap.inc, and the text of
// that header. Every build system gets its names from here.
#ifndef VORNIX_BITMAP_NAMES_H_
#define VORNIX_BITMAP_NAMES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "block_names.h"

// The name a bitmap file gives: its last path component ('/' or '\'
// separates) without the last extension, each run of characters that
// cannot stand in a C identifier made one '_', any '_' at the end dropped
// (it would make "__" in <name>_bitmap), and "bitmap_" put before a leading
// digit. Empty when nothing is left.
std::string name_from_path(const std::string& path);

// Checks `names`, one for each of `paths` in index order, and on the first
// bad one sets `problem` to a sentence naming the file and what to do, and
// returns false. Refused: an empty name, one that is no C identifier, a
// reserved one (a leading '_' or any "__"), one ending in '_', the parameter X
// of VORNIX_BITMAPS, a macro that compilers commonly predefine (linux, unix,
// i386, ...), a macro that bitmap.inc or bitmap_names.h defines for any
// bitmap, and a name given twice.
bool check_names(const std::vector<std::string>& paths,
                 const std::vector<std::string>& names, std::string& problem);

// What is wrong with `name` as a C identifier that the compiler leaves to
// programs (no leading '_', no "__"), or null when nothing is.
const char* identifier_fault(const std::string& name);

// Renames the bitmaps by `renames`, each "OLD=NEW", in order: the one
// bitmap of `names` called OLD is called NEW. On an OLD that no bitmap or
// more than one has, sets `problem` and returns false. The new names are
// checked by check_names() afterwards.
bool apply_renames(const std::vector<std::string>& paths,
                   const std::vector<std::string>& renames,
                   std::vector<std::string>& names, std::string& problem);

// The lines that name the set `set` in a generated header:
// VORNIX_SET_<set> defined as 1 and VORNIX_BITMAP_SET as the name in
// quotes; empty for no set.
std::string set_macros(const std::string& set);

// The name of part `number` of the image named `image` (a cell's number in
// its sheet, a strip's or frame's from 0): <image>_<number>.
std::string part_name(const std::string& image, int number);

// The bitmaps of one image cut into parts, in bitmap.inc one after the
// other.
struct PartTable {
  std::string name;   // the image's
  std::size_t first;  // the index of its first part
  // For each part in order: a cell's number, a strip's first row or a
  // frame's delay in milliseconds.
  std::vector<int> details;
};

// What the headers tell of the bitmaps beyond their blocks.
struct HeaderFacts {
  // The bytes each bitmap's data take unpacked, one for each bitmap in a
  // run that compresses; none else.
  std::vector<std::uint64_t> raw_sizes;
  // Each bitmap's layout by name ("rgb565"), null for a bitmap file; none
  // when no bitmap is an image.
  std::vector<const char*> layouts;
  std::vector<PartTable> parts;
};

// Checks the names of the images cut into parts (`parts`, their files
// `paths`) against the macros of the bitmaps `names` and of each other, as
// check_names() does.
bool check_part_names(const std::vector<std::string>& names,
                      const std::vector<std::string>& bitmap_paths,
                      const std::vector<PartTable>& parts,
                      const std::vector<std::string>& paths,
                      std::string& problem);

// The lines a header gives for `facts` before the bitmaps' own:
// VORNIX_LAYOUT_<LAYOUT> for every layout of the table (its name in
// capitals, '-' made '_'), numbered from 1 in the table's order, when any
// bitmap is an image.
std::string layout_constants(const HeaderFacts& facts);

// The lines of bitmap `index` after its <name>_size: <name>_raw_size and
// <name>_layout, when `facts` give them; values at `column`.
std::string fact_defines(const std::string& name, std::size_t index,
                         std::size_t column, const HeaderFacts& facts);

// The tables of the images cut into parts: <image>_part_count, and
// <image>_parts(X), which expands to X(part, detail) for each part in
// order, `names` naming the bitmaps.
std::string part_tables(const std::vector<std::string>& names,
                        const std::vector<PartTable>& parts);

// The text of bitmap_names.h for `names` in index order: for each name
// <name>_bitmap, _width, _height and _size standing for its block's array
// and definitions, then fact_defines(); VORNIX_BITMAP_COUNT,
// VORNIX_BITMAPS(X), the part tables, the set's macros, and the check that
// a bitmap.inc included before it holds blocks of `shapes` (before it: the
// blocks' definitions, the same as the bitmap.inc of these shapes gives).
std::string names_header(const std::vector<std::string>& names,
                         const std::vector<BitmapShape>& shapes,
                         const std::string& set, const HeaderFacts& facts);

// The column the values of the macros of `names` start in: one blank after
// the longest, <name>_height (or <name>_layout), or <name>_raw_size when
// `raw_sizes`.
std::size_t macro_column(const std::vector<std::string>& names, bool raw_sizes);

// The line "#define <name>_raw_size <raw_size>", the value at `column`:
// the bytes a compressed bitmap's data take unpacked.
std::string raw_size_define(const std::string& name, std::size_t column,
                            std::uint64_t raw_size);

#endif  // VORNIX_BITMAP_NAMES_H_
