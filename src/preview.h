// SPDX-License-Identifier: MIT
// The preview pictures of bitmaps, as both programs write them: read back
// from the bytes made (layout_read.h), one PNG file each.
#ifndef VORNIX_PREVIEW_H_
#define VORNIX_PREVIEW_H_

#include <string>

#include "image.h"

// The preview's file: `name` without a ".png" ending (in any case), then
// "-<number>" unless `number` is -1, then "-<layout>-<width>x<height>.png".
std::string preview_file_name(const std::string& name, int width, int height,
                              int number, Layout layout);

// Writes the preview of width x height pixels of `data` in `layout` to the
// file `name`, replacing it once complete. The caller has checked that
// `data` holds the layout's bytes for that size. False when it cannot be
// written, with errno set.
bool write_preview(const char* name, const unsigned char* data, int width,
                   int height, Layout layout);

#endif  // VORNIX_PREVIEW_H_
