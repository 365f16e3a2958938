// SPDX-License-Identifier: MIT
// The texts vornix-bitmaps writes when the build compiles the arrays itself:
// the list cut into pieces, each piece a bitmap.inc of its own (as vornix
// writes it for that part of the list) and a source that defines the
// piece's arrays under global names from it, and one header,
// bitmap_arrays.h, that declares them all for the target's sources. The
// faster forms of a piece's arrays are in array_forms.h.
#ifndef VORNIX_BITMAP_PIECES_H_
#define VORNIX_BITMAP_PIECES_H_

#include <cstddef>
#include <string>
#include <vector>

#include "bitmap_names.h"
#include "block_names.h"

// The lines around declarations that C++ gives C linkage, so that C and
// C++ units name the same arrays.
inline constexpr char kCBegin[] =
    "#ifdef __cplusplus\nextern \"C\" {\n#endif\n";
inline constexpr char kCEnd[] = "#ifdef __cplusplus\n}\n#endif\n";

// The declaration of one array, with external linkage. A bitmap without
// data is declared without a size: "[0]" is no ISO C or C++.
std::string array_declaration(const std::string& symbol,
                              const BitmapShape& shape);

// Checks the prefix of the global array names; on a bad one sets `problem`
// to a sentence saying what to do and returns false. A prefix is empty or
// starts a C identifier: a letter, then letters, digits and single '_'.
bool check_prefix(const std::string& prefix, std::string& problem);

// The global name of the array of the bitmap named `name`: <prefix><name>_data.
// It never equals a macro of bitmap_arrays.h or of a piece's bitmap.inc.
std::string array_symbol(const std::string& prefix, const std::string& name);

// Sets `count` to the number `text` gives in decimal digits, 1 or more, and
// returns true; returns false for anything else.
bool parse_count(const char* text, std::size_t& count);

// The number of pieces of at most `piece_size` bitmaps that `count` bitmaps
// fill (at least one).
std::size_t pieces_needed(std::size_t count, std::size_t piece_size);

// Checks the suffix of the pieces' sources: not empty, no directory, and
// not ".inc", which would name the piece's bitmap.inc.
bool check_piece_suffix(const std::string& suffix, std::string& problem);

// Cuts a list of bitmaps with `sizes` data bytes into `pieces` pieces (0:
// as many as needed) and returns where each piece starts, then the end of
// the list: `pieces` + 1 indexes. By `piece_size` bitmaps a piece, when it
// is not 0; else into as many pieces of about `piece_bytes` data bytes as
// the data fills, at most `pieces`, each piece ending at the bitmap that
// takes it past its share of the data, the pieces after them empty. Returns
// an empty plan when `piece_size` bitmaps a piece need more than `pieces`.
std::vector<std::size_t> plan_pieces(const std::vector<std::size_t>& sizes,
                                     std::size_t piece_size,
                                     std::size_t piece_bytes,
                                     std::size_t pieces);

// The file names of piece `piece`: its bitmap.inc ("piece3.inc") and its
// source ("piece3" and `suffix`).
std::string piece_inc_name(std::size_t piece);
std::string piece_source_name(std::size_t piece, const std::string& suffix);

// The comment that starts the source of a piece that holds the bitmaps
// `first` .. `first + count - 1` of the list.
std::string piece_heading(std::size_t first, std::size_t count);

// The source of a piece that holds the bitmaps `first` .. `first + count - 1`
// of the list: it declares their arrays, with C linkage and the sizes of
// `shapes`, and includes the piece's bitmap.inc, `inc`, with BYTE and the
// names bitmap00 .. given the global names, so that the blocks define the
// arrays, then stops the compiler when `inc` holds other blocks than
// these. C and C++ compile it alike. `byte` defines BYTE
// (array_byte_definition()).
std::string piece_source(const std::vector<std::string>& symbols,
                         const std::vector<BitmapShape>& shapes,
                         std::size_t first, std::size_t count,
                         const std::string& inc, const std::string& byte);

// The lines that define BYTE for the arrays of a piece: const unsigned
// char, aligned to `align` bytes (a power of two; 1 leaves the placing to
// the compiler) in GCC's, Clang's, MSVC's or C11's words, then `attribute`
// as it stands.
std::string array_byte_definition(std::size_t align,
                                  const std::string& attribute);

// The lines of piece_source() after its comment, for the bitmaps `first` ..
// `first + count - 1` (count at least 1): their arrays declared, `inc`
// included to define them, with `byte` the definition of BYTE
// (array_byte_definition()), and its blocks checked; a mismatch tells the
// user to run `maker` again.
std::string compiled_arrays(const std::vector<std::string>& symbols,
                            const std::vector<BitmapShape>& shapes,
                            std::size_t first, std::size_t count,
                            const std::string& inc, const std::string& maker,
                            const std::string& byte);

// The text of bitmap_arrays.h for the bitmaps `names` in index order: for
// each an extern const declaration of its array, <name>_bitmap naming it,
// <name>_width, <name>_height and <name>_size as numbers,
// VORNIX_BITMAP_COUNT, VORNIX_BITMAPS(X) and the facts' macros, as
// bitmap_names.h has them, and the macros of the set `set` (set_macros()).
std::string arrays_header(const std::vector<std::string>& names,
                          const std::vector<std::string>& symbols,
                          const std::vector<BitmapShape>& shapes,
                          const std::string& set, const HeaderFacts& facts);

#endif  // VORNIX_BITMAP_PIECES_H_
