// SPDX-License-Identifier: MIT
// The names bitmap_names.h gives the blocks of bitmap.inc, and the text of
// that header. Every build system gets its names from here.
#ifndef VORNIX_BITMAP_NAMES_H_
#define VORNIX_BITMAP_NAMES_H_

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

// The text of bitmap_names.h for `names` in index order: for each name
// <name>_bitmap, _width, _height and _size standing for its block's array
// and definitions, VORNIX_BITMAP_COUNT, VORNIX_BITMAPS(X), the set's
// macros, and the check that a bitmap.inc included before it holds blocks
// of `shapes` (before it: the blocks' definitions, the same as the
// bitmap.inc of these shapes gives).
std::string names_header(const std::vector<std::string>& names,
                         const std::vector<BitmapShape>& shapes,
                         const std::string& set);

#endif  // VORNIX_BITMAP_NAMES_H_
