// SPDX-License-Identifier: MIT
// The formats that are not bitmap files but are given for one by mistake:
// images in formats the image path does not take, and text. One table,
// read by the build step and the image path alike.
#ifndef VORNIX_FILE_FORMATS_H_
#define VORNIX_FILE_FORMATS_H_

#include <cstddef>

struct ForeignFormat {
  const char* name;    // "TIFF", "C text"
  const char* phrase;  // "a TIFF image", "C text": what the file looks like
};

// The format of the file whose whole content (or, for a large file, its
// first bytes) is `bytes`, or null when it is none of the table's. Each
// test looks for a signature or a strict header that the 16-byte header of
// a bitmap file, with its width and height big-endian and twelve bytes
// after them, does not give in practice: text must be text from its first
// byte on, a TGA needs its footer or a header whose sizes agree with the
// file's.
const ForeignFormat* foreign_format(const unsigned char* bytes,
                                    std::size_t size);

#endif  // VORNIX_FILE_FORMATS_H_
