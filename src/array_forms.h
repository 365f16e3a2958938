// SPDX-License-Identifier: MIT
// The forms a piece's source can give its arrays in, each with the same
// bytes, names, linkage and placement: the array text of bitmap.inc, which
// every compiler takes, and faster ones for the compilers and assemblers
// that take them (the build functions find out which when configuring).
#ifndef VORNIX_ARRAY_FORMS_H_
#define VORNIX_ARRAY_FORMS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "block_names.h"

enum class ArrayForm {
  kText,    // the piece's bitmap.inc, included
  kString,  // C string literals, exact fit (C only)
  kBytes,   // GNU assembler .byte lines
  kIncbin,  // GNU assembler .incbin of the piece's data file
  kEmbed,   // C23 #embed of the piece's data file (C only)
};

// Sets `form` to the form named `text` ("text", "string", "bytes",
// "incbin", "embed") and returns true; false for any other name.
bool parse_array_form(const std::string& text, ArrayForm& form);

// Whether the piece's .inc holds the arrays' bytes as they are, for the
// source to read (incbin, embed), rather than bitmap.inc's text (text) or
// only a line that says the arrays are in the source.
bool form_reads_data_file(ArrayForm form);

// Checks that `form` can carry the options' placement and language: the
// assembler forms take no attribute text, and the string and embed forms
// are C.
// On a refusal sets `problem` to a sentence saying what to do.
bool check_array_form(ArrayForm form, bool attribute, const std::string& suffix,
                      std::string& problem);

// Where the arrays go, as the options give it.
struct ArrayPlace {
  std::string byte;     // the definition of BYTE (array_byte_definition())
  std::size_t align;    // a power of two
  std::string section;  // empty: each array's own .rodata.<symbol>
};

// The lines of a piece's source after its comment for the bitmaps `first`
// .. `first + count - 1` (count at least 1) in `form` (not kText), their
// data at `data[i]`. `data_file` is the piece's data file as the source
// names it: its path for incbin, its name beside the source for embed; the
// file holds the arrays' bytes one after the other (piece_data()).
std::string form_arrays(ArrayForm form, const std::vector<std::string>& symbols,
                        const std::vector<BitmapShape>& shapes,
                        std::size_t first, std::size_t count,
                        const std::vector<const unsigned char*>& data,
                        const ArrayPlace& place, const std::string& data_file);

// The piece's .inc in a form other than kText: the arrays' bytes one after
// the other for the forms that read it, else a comment that points to the
// source.
std::string piece_data(ArrayForm form, const std::vector<BitmapShape>& shapes,
                       std::size_t first, std::size_t count,
                       const std::vector<const unsigned char*>& data);

#endif  // VORNIX_ARRAY_FORMS_H_
