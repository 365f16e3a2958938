// SPDX-License-Identifier: MIT
// vornix-image: converts one image into one bitmap file, in the pixel
// layout a display takes.
//   vornix-image [options] IMAGE BITMAP

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap.h"
#include "image.h"
#include "image_ink.h"
#include "option_parser.h"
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
// the pixel data. It replaces `name` only once it is complete. False with
// errno set when it cannot be written.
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
  // The image options from their table, and --help.
  std::vector<OptionSpec> specs;
  std::size_t image_count = 0;
  const ImageOption* image = image_option_list(image_count);
  for (std::size_t i = 0; i < image_count; ++i)
    specs.push_back({image[i].name, image[i].value != nullptr});
  const int help = static_cast<int>(specs.size());
  specs.push_back({"--help", false});
  ArgumentCursor cursor{argc, argv};
  for (;;) {
    const Argument argument = next_argument(cursor, specs.data(), specs.size());
    if (argument.kind == ArgumentKind::kEnd) break;
    switch (argument.kind) {
      case ArgumentKind::kOperand:
        if (file_count == 2) {
          return usage_error("one image and one bitmap file, not more: ",
                             argument.value);
        }
        files[file_count++] = argument.value;
        continue;
      case ArgumentKind::kUnknown:
        return usage_error("unknown option ", argument.value);
      case ArgumentKind::kMissingValue:
        return usage_error("a value must follow ", specs[argument.option].name);
      case ArgumentKind::kUnwantedValue:
        return usage_error("no value goes with ", specs[argument.option].name);
      default:
        break;
    }
    if (argument.option == help) {
      std::fputs((usage() + layout_help()).c_str(), stdout);
      return std::fclose(stdout) == 0 ? 0 : kNotWritten;
    }
    std::string problem;
    if (!parse_image_option(specs[argument.option].name, argument.value,
                            options, problem)) {
      return usage_error(problem.c_str(), "");
    }
  }
  std::string problem;
  if (!check_image_options(options, problem))
    return usage_error(problem.c_str(), "");
  if (file_count != 2)
    return usage_error("an image and a bitmap file are needed", "");
  if (files[1][0] == '\0')
    return usage_error("the bitmap file's name is empty", "");
  if (same_existing_file(files[0], files[1])) {
    const std::string same =
        std::string(files[1]) +
        ": is the image itself; give the bitmap file another name";
    return usage_error(same.c_str(), "");
  }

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
  errno = 0;
  if (!write_bitmap_file(files[1], bitmap)) {
    const int error = errno;
    std::snprintf(message, sizeof message, "cannot be written: %s",
                  error != 0 ? std::strerror(error) : "write error");
    print_error(files[1], message);
    return kNotWritten;
  }
  return 0;
}
