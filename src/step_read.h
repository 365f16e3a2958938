// SPDX-License-Identifier: MIT
// The build step's inputs, each read once: bitmap files as they are, images
// converted on the way, held in memory until the outputs are written.
#ifndef VORNIX_STEP_READ_H_
#define VORNIX_STEP_READ_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bitmap.h"
#include "step_options.h"

struct StepBitmap {
  std::uint16_t width;
  std::uint16_t height;
  std::uint16_t size;
  std::size_t offset;  // of its data in StepData::bytes
  // The bytes its data take unpacked: an image compressed by the run's
  // options holds fewer; any other bitmap, `size`.
  std::uint64_t raw_size;
};

struct StepData {
  std::vector<StepBitmap> bitmaps;
  std::vector<unsigned char> bytes;
};

// Whether the input is an image the step converts with the run's image
// options, rather than a bitmap file taken as it is.
bool is_converted(const StepInputName& input);

// Reads every input of `options` in order, each once, into `data`.
// Reports each one that fails, naming the file, and returns false when any
// did: one that cannot be opened or read, holds more data than a block
// takes, or holds an image or text in a format that is no bitmap file
// (unless given after --raw). Warns of a mono image with no ink or only
// ink.
bool read_inputs(const StepOptions& options, StepData& data);

// Bitmap `index` of `data` as the writer takes it.
void load_bitmap(const StepData& data, std::size_t index, Bitmap& bitmap);

#endif  // VORNIX_STEP_READ_H_
