// SPDX-License-Identifier: MIT

#include "step_read.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "file_formats.h"
#include "image.h"
#include "image_ink.h"
#include "platform.h"
#include "step_report.h"

namespace {

// The record every input is read into before it is kept; the largest the
// step holds.
Bitmap& scratch() {
  static Bitmap bitmap;
  return bitmap;
}

// Appends `size` bytes to `bytes`; false when the memory is not there.
bool append_bytes(StepBytes& bytes, const unsigned char* from,
                  std::size_t size) {
  if (size > bytes.capacity - bytes.used) {
    std::size_t capacity = bytes.capacity < 4096 ? 4096 : bytes.capacity;
    while (capacity - bytes.used < size) capacity *= 2;
    void* grown = std::realloc(bytes.bytes, capacity);
    if (grown == nullptr) return false;
    bytes.bytes = static_cast<unsigned char*>(grown);
    bytes.capacity = capacity;
  }
  // The memory is readied a few MiB ahead of the bytes, never much beyond.
  constexpr std::size_t kAhead = std::size_t{4} << 20;
  if (bytes.used + size > bytes.readied) {
    const std::size_t end = bytes.used + size + kAhead;
    const std::size_t until = end < bytes.capacity ? end : bytes.capacity;
    const std::size_t from =
        bytes.readied > bytes.used ? bytes.readied : bytes.used;
    ready_memory(bytes.bytes + from, until - from);
    bytes.readied = until;
  }
  if (size != 0) std::memcpy(bytes.bytes + bytes.used, from, size);
  bytes.used += size;
  return true;
}

// Keeps `bitmap` as bitmap of `data`. Reports, naming the file of input
// `input`, and returns false when the memory for it is not there.
bool keep(const StepOptions& options, const Bitmap& bitmap,
          std::uint64_t raw_size, std::size_t input, int part, int detail,
          StepData& data) {
  if (!append_bytes(data.bytes, bitmap.data, bitmap.size)) {
    step_error(options.inputs[input].path +
               ": cannot be held: " + error_reason(ENOMEM));
    return false;
  }
  data.bitmaps.push_back({bitmap.width, bitmap.height, bitmap.size,
                          data.bytes.size() - bitmap.size, raw_size, input,
                          part, detail});
  return true;
}

// Converts the image file of input `input` into its bitmap, or one for
// each of its parts, and keeps them in `data`. Reports, naming the file,
// and returns false when it cannot be read or is refused.
bool read_image(const StepOptions& step, std::size_t input, Bitmap& bitmap,
                StepData& data) {
  const std::string& name = step.inputs[input].path;
  const ImageOptions& options = step.images[step.inputs[input].image];
  char message[512];
  unsigned char* bytes = nullptr;
  std::size_t size = 0;
  PreparedImage image;
  bool prepared =
      read_image_file(name.c_str(), bytes, size, message, sizeof message) &&
      prepare_image(bytes, size, options, image, message, sizeof message);
  std::free(bytes);
  if (!prepared) {
    step_error(name + ": " + message);
    return false;
  }
  if (!image.warning.empty()) step_warning(name, image.warning);
  const bool whole = image.plan.kind == PartKind::kWhole;
  // A mono image that came out all paper or all ink; of parts, only when
  // every part did (a sheet has blank cells).
  const char* ink_warning = nullptr;
  for (int i = 0; i < image.plan.count; ++i) {
    const PartRect rect = part_rect(image.plan, i);
    if (!lay_out_part(image, i, options, bitmap, message, sizeof message)) {
      std::free(image.pixels.rgba);
      step_error(name + ": " +
                 (whole ? "" : "part " + std::to_string(rect.number) + ": ") +
                 message);
      return false;
    }
    const char* warning = mono_ink_warning(bitmap, options);
    ink_warning = i == 0 || warning == ink_warning ? warning : nullptr;
    const int detail = image.plan.kind == PartKind::kStrips ? rect.y
                       : image.plan.kind == PartKind::kFrames
                           ? image.delays[static_cast<std::size_t>(i)] * 10
                           : rect.number;
    const std::uint64_t raw_size =
        options.compression != Compression::kNone
            ? layout_size(options.layout, bitmap.width, bitmap.height)
            : bitmap.size;
    if (!keep(step, bitmap, raw_size, input, whole ? -1 : rect.number,
              whole ? 0 : detail, data)) {
      std::free(image.pixels.rgba);
      return false;
    }
    data.images = true;
  }
  std::free(image.pixels.rgba);
  if (ink_warning != nullptr) step_warning(name, ink_warning);
  return true;
}

// Refuses, naming the file, a bitmap file that holds an image or text:
// the header and data lie back to back in the record, the whole file.
bool check_content(const std::string& name, const Bitmap& bitmap) {
  const unsigned char* file = bitmap.header;
  const std::size_t size = kHeaderSize + std::size_t{bitmap.size};
  const char* format = image_format(file, size);
  if (format != nullptr) {
    step_error(name + ": looks like a " + format +
               " image, not a bitmap file; only names ending in .png, .gif, "
               ".bmp, .jpg, .jpeg, .pbm, .pgm, .ppm or .pnm are converted as "
               "images: rename it, or give --raw before it if it is a bitmap "
               "file");
    return false;
  }
  const ForeignFormat* foreign = foreign_format(file, size);
  if (foreign != nullptr) {
    step_error(name + ": looks like " + foreign->phrase +
               ", not a bitmap file; convert it to PNG, or give --raw before "
               "it if it is a bitmap file");
    return false;
  }
  return true;
}

// Reads the bitmap file `name` into `bitmap`. Reports, naming the file,
// and returns false when it cannot be opened or read, holds an image or
// text (unless `raw`: judged by its first bytes when it is large), or holds
// more data than a block takes.
bool read_bitmap_file(const std::string& name, bool raw, Bitmap& bitmap) {
  std::FILE* in = open_file(name.c_str(), "rb");
  if (in == nullptr) {
    step_error(name + ": cannot be opened: " + error_reason(errno));
    return false;
  }
  // read_bitmap() reads the stream unbuffered, straight into the record;
  // one more byte then tells whether the file holds more than a block takes.
  errno = 0;
  read_bitmap(in, bitmap);
  bool fits = bitmap.size < kDataLimit || std::getc(in) == EOF;
  int error = errno;
  bool read = std::ferror(in) == 0;
  std::fclose(in);
  if (!read) {
    step_error(name + ": cannot be read: " + error_reason(error));
    return false;
  }
  if (!raw && !check_content(name, bitmap)) return false;
  if (!fits) {
    step_error(name + ": has more than " + std::to_string(kDataLimit) +
               " data bytes, which bitmap.inc cannot hold; shorten the file "
               "or split it into bitmaps of their own");
    return false;
  }
  return true;
}

}  // namespace

bool is_converted(const StepInputName& input) {
  return !input.raw && is_image_name(input.path.c_str());
}

bool read_inputs(const StepOptions& options, StepData& data) {
  Bitmap& bitmap = scratch();
  bool all = true;
  for (std::size_t i = 0; i < options.inputs.size(); ++i) {
    const StepInputName& input = options.inputs[i];
    // After a failure the rest is only read to report its faults.
    if (is_converted(input)) {
      StepData dropped;
      all = read_image(options, i, bitmap, all ? data : dropped) && all;
    } else if (read_bitmap_file(input.path, input.raw, bitmap)) {
      if (all) all = keep(options, bitmap, bitmap.size, i, -1, 0, data);
    } else {
      all = false;
    }
  }
  return all;
}

const ImageOptions& options_of(const StepOptions& options,
                               const StepBitmap& bitmap) {
  return options.images[options.inputs[bitmap.input].image];
}

void load_bitmap(const StepData& data, std::size_t index, Bitmap& bitmap) {
  const StepBitmap& kept = data.bitmaps[index];
  bitmap.width = kept.width;
  bitmap.height = kept.height;
  bitmap.size = kept.size;
  if (kept.size != 0) {
    std::memcpy(bitmap.data, data.bytes.data() + kept.offset, kept.size);
  }
}
