// SPDX-License-Identifier: MIT
// The build step's inputs, each read once: bitmap files as they are, images
// converted on the way, held in memory until the outputs are written.
#ifndef VORNIX_STEP_READ_H_
#define VORNIX_STEP_READ_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bitmap.h"
#include "step_options.h"

struct StepBitmap {
  std::uint16_t width;
  std::uint16_t height;
  std::uint16_t size;
  std::size_t offset;  // of its data in StepData::bytes
  // The bytes its data take unpacked: an image compressed by its options
  // holds fewer; any other bitmap, `size`.
  std::uint64_t raw_size;
  std::size_t input;  // its file: StepOptions::inputs[input]
  // Of one part of an image (--tile, --strips, --frames): its number (the
  // cell's in the sheet, else from 0) and `detail`, a strip's first row or
  // a frame's delay in milliseconds (a cell's number again); -1 and 0 for
  // a whole file.
  int part;
  int detail;
};

// The data of the bitmaps one after the other, grown by realloc(), which
// moves a large buffer by its pages instead of copying it.
struct StepBytes {
  unsigned char* bytes = nullptr;
  std::size_t used = 0;
  std::size_t capacity = 0;
  std::size_t readied = 0;  // the pages before it are readied for writing

  StepBytes() = default;
  StepBytes(const StepBytes&) = delete;
  StepBytes& operator=(const StepBytes&) = delete;
  ~StepBytes() { std::free(bytes); }
  const unsigned char* data() const { return bytes; }
  std::size_t size() const { return used; }
};

struct StepData {
  std::vector<StepBitmap> bitmaps;
  StepBytes bytes;
  // Some bitmap is an image's, converted.
  bool images = false;
};

// Whether the input is an image the step converts with its image options,
// rather than a bitmap file taken as it is.
bool is_converted(const StepInputName& input);

// Reads every input of `options` in order, each once, into `data`: a
// bitmap for each, or for each of its parts.
// Reports each one that fails, naming the file, and returns false when any
// did: one that cannot be opened or read, holds more data than a block
// takes, or holds an image or text in a format that is no bitmap file
// (unless given after --raw). Warns of a mono image with no ink or only
// ink.
bool read_inputs(const StepOptions& options, StepData& data);

// The image options of the file of `bitmap`.
const ImageOptions& options_of(const StepOptions& options,
                               const StepBitmap& bitmap);

// Bitmap `index` of `data` as the writer takes it.
void load_bitmap(const StepData& data, std::size_t index, Bitmap& bitmap);

#endif  // VORNIX_STEP_READ_H_
