// SPDX-License-Identifier: MIT
// vornix-image: converts one image into one bitmap file, in the pixel
// layout a display takes.
//   vornix-image [options] IMAGE BITMAP

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "bitmap.h"
#include "image.h"
#include "image_ink.h"
#include "option_parser.h"
#include "output.h"
#include "platform.h"

namespace {

constexpr char kUsage[] =
    "usage: vornix-image [--format LAYOUT] [--threshold N] [--invert]\n"
    "                    [--background RRGGBB] IMAGE BITMAP\n"
    "LAYOUT: mono (default), mono-lsb, mono-pages, gray8, rgb565, rgb565be,\n"
    "        rgb888, rgba8888\n";

// Exit statuses.
constexpr int kUsageError = 1;
constexpr int kImageRefused = 2;
constexpr int kNotWritten = 3;

void print_error(const char* name, const char* message) {
  if (name != nullptr) {
    std::fprintf(stderr, "vornix-image: %s: %s\n", name, message);
  } else {
    std::fprintf(stderr, "vornix-image: %s\n", message);
  }
}

int usage_error(const char* message, const char* value) {
  std::fprintf(stderr, "vornix-image: %s%s\n%s", message, value, kUsage);
  return kUsageError;
}

// Writes the bitmap file: width and height big-endian, twelve zero bytes,
// the pixel data. It replaces `name` only once it is complete.
bool write_bitmap_file(const char* name, const Bitmap& bitmap) {
  unsigned char header[kHeaderSize] = {};
  header[0] = static_cast<unsigned char>(bitmap.width >> 8);
  header[1] = static_cast<unsigned char>(bitmap.width & 0xff);
  header[2] = static_cast<unsigned char>(bitmap.height >> 8);
  header[3] = static_cast<unsigned char>(bitmap.height & 0xff);
  Output out;
  if (!begin_output(out, name, OutputMode::kBinary)) return false;
  write_output(out, reinterpret_cast<const char*>(header), sizeof header);
  write_output(out, reinterpret_cast<const char*>(bitmap.data), bitmap.size);
  return commit_output(out) != OutputResult::kFailed;
}

}  // namespace

int main(int argc, char* argv[]) {
  start_program(argc, argv);
  ImageOptions options;
  const char* files[2] = {};
  int file_count = 0;
  enum { kFormat, kThreshold, kBackground, kInvert, kHelp };
  constexpr OptionSpec kOptions[] = {{"--format", true},
                                     {"--threshold", true},
                                     {"--background", true},
                                     {"--invert", false},
                                     {"--help", false}};
  ArgumentCursor cursor{argc, argv};
  for (;;) {
    const Argument arg = next_argument(cursor, kOptions, std::size(kOptions));
    const char* value = arg.value;
    switch (arg.kind) {
      case ArgumentKind::kEnd:
        break;
      case ArgumentKind::kOperand:
        if (file_count == 2)
          return usage_error("one image and one bitmap file, not more: ",
                             value);
        files[file_count++] = value;
        continue;
      case ArgumentKind::kUnknown:
        return usage_error("unknown option ", value);
      case ArgumentKind::kMissingValue:
        return usage_error("a value must follow ", kOptions[arg.option].name);
      case ArgumentKind::kUnwantedValue:
        return usage_error("no value goes with ", kOptions[arg.option].name);
      case ArgumentKind::kOption:
        if (arg.option == kHelp) {
          std::fputs(kUsage, stdout);
          return std::fclose(stdout) == 0 ? 0 : kNotWritten;
        }
        if (arg.option == kInvert) options.invert = true;
        if (arg.option == kFormat && !parse_layout(value, options.layout)) {
          return usage_error("unknown layout ", value);
        }
        if (arg.option == kThreshold &&
            !parse_threshold(value, options.threshold)) {
          return usage_error(
              "the threshold is a whole number from 0 to 256, not ", value);
        }
        if (arg.option == kBackground &&
            !parse_background(value, options.background)) {
          return usage_error("the background is RRGGBB in hexadecimal, not ",
                             value);
        }
        continue;
    }
    break;
  }
  if (file_count != 2)
    return usage_error("an image and a bitmap file are needed", "");

  char message[512];
  unsigned char* bytes = nullptr;
  std::size_t size = 0;
  if (!read_image_file(files[0], bytes, size, message, sizeof message)) {
    print_error(files[0], message);
    return kImageRefused;
  }
  static Bitmap bitmap;
  bool converted =
      convert_image(bytes, size, options, bitmap, message, sizeof message);
  std::free(bytes);
  if (!converted) {
    print_error(files[0], message);
    return kImageRefused;
  }
  if (const char* warning = mono_ink_warning(bitmap, options)) {
    std::fprintf(stderr, "vornix-image: %s: warning: %s\n", files[0], warning);
  }
  if (!write_bitmap_file(files[1], bitmap)) {
    print_error(files[1], "cannot be written");
    return kNotWritten;
  }
  return 0;
}
