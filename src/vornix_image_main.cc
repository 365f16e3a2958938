// SPDX-License-Identifier: MIT
// vornix-image: converts one image into one bitmap file, in the pixel
// layout a display takes.
//   vornix-image [options] IMAGE BITMAP

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bitmap.h"
#include "image.h"
#include "output.h"
#include "platform.h"

namespace {

constexpr char kUsage[] =
    "usage: vornix-image [--format LAYOUT] [--threshold N] [--invert]\n"
    "                    [--background RRGGBB] [--compress METHOD]\n"
    "                    [--compress-always] IMAGE BITMAP\n"
    "LAYOUT: mono (default), mono-lsb, mono-pages, gray8, rgb565, rgb565be,\n"
    "        rgb888, rgba8888\n"
    "METHOD: rle, lz4\n";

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
  if (!begin_output(name, OutputMode::kBinary)) return false;
  write_output(reinterpret_cast<const char*>(header), sizeof header);
  write_output(reinterpret_cast<const char*>(bitmap.data), bitmap.size);
  return finish_output(false) != OutputResult::kFailed;
}

}  // namespace

int main(int argc, char* argv[]) {
  start_program(argc, argv);
  ImageOptions options;
  const char* files[2] = {};
  int file_count = 0;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (options_done || arg[0] != '-' || arg[1] == '\0') {
      if (file_count == 2)
        return usage_error("one image and one bitmap file, not more: ", arg);
      files[file_count++] = arg;
      continue;
    }
    if (std::strcmp(arg, "--") == 0) {
      options_done = true;
      continue;
    }
    if (std::strcmp(arg, "--help") == 0) {
      std::fputs(kUsage, stdout);
      return std::fclose(stdout) == 0 ? 0 : kNotWritten;
    }
    if (std::strcmp(arg, "--invert") == 0) {
      options.invert = true;
      continue;
    }
    if (std::strcmp(arg, "--compress-always") == 0) {
      options.compress_always = true;
      continue;
    }
    // The options with a value take it as the next argument or after '='.
    const char* names[] = {"--format", "--threshold", "--background",
                           "--compress"};
    const char* value = nullptr;
    int option = -1;
    for (int n = 0; n < 4; ++n) {
      std::size_t length = std::strlen(names[n]);
      if (std::strncmp(arg, names[n], length) != 0) continue;
      if (arg[length] == '=') {
        value = arg + length + 1;
      } else if (arg[length] == '\0') {
        if (i + 1 == argc) return usage_error("a value must follow ", arg);
        value = argv[++i];
      } else {
        continue;
      }
      option = n;
    }
    if (option < 0) return usage_error("unknown option ", arg);
    if (option == 0 && !parse_layout(value, options.layout)) {
      return usage_error("unknown layout ", value);
    }
    if (option == 1 && !parse_threshold(value, options.threshold)) {
      return usage_error("the threshold is a whole number from 0 to 256, not ",
                         value);
    }
    if (option == 2 && !parse_background(value, options.background)) {
      return usage_error("the background is RRGGBB in hexadecimal, not ",
                         value);
    }
    if (option == 3 && !parse_compression(value, options.compression)) {
      return usage_error("unknown compression ", value);
    }
  }
  if (file_count != 2)
    return usage_error("an image and a bitmap file are needed", "");
  if (options.compress_always && options.compression == Compression::kNone)
    return usage_error("--compress-always needs --compress", "");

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
  if (!write_bitmap_file(files[1], bitmap)) {
    print_error(files[1], "cannot be written");
    return kNotWritten;
  }
  return 0;
}
