// SPDX-License-Identifier: MIT
// vornix-image: converts one image into one bitmap file, in the pixel
// layout a display takes.
//   vornix-image [options] IMAGE BITMAP

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bitmap.h"
#include "image.h"
#include "output.h"
#include "platform.h"

namespace {

std::string usage() {
  return "usage: vornix-image [OPTION]... IMAGE BITMAP\n" + image_usage(2);
}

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
  std::fprintf(stderr, "vornix-image: %s%s\n%s", message, value,
               usage().c_str());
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
      std::fputs(usage().c_str(), stdout);
      return std::fclose(stdout) == 0 ? 0 : kNotWritten;
    }
    // The options with a value take it as the next argument or after '='.
    std::string name = arg;
    const char* value = nullptr;
    const std::size_t equals = name.find('=');
    if (equals != std::string::npos) {
      value = arg + equals + 1;
      name.resize(equals);
    }
    const ImageOption* option = find_image_option(name.c_str());
    if (option == nullptr || (option->value == nullptr && value != nullptr))
      return usage_error("unknown option ", arg);
    if (option->value != nullptr && value == nullptr) {
      if (i + 1 == argc) return usage_error("a value must follow ", arg);
      value = argv[++i];
    }
    std::string problem;
    if (!parse_image_option(option->name, value, options, problem))
      return usage_error(problem.c_str(), "");
  }
  std::string problem;
  if (!check_image_options(options, problem))
    return usage_error(problem.c_str(), "");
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
  if (!write_bitmap_file(files[1], bitmap)) {
    print_error(files[1], "cannot be written");
    return kNotWritten;
  }
  return 0;
}
