// SPDX-License-Identifier: MIT
// vornix-image: converts one image into a bitmap file, or into one for each
// cell or strip of it, in the pixel layout a display takes.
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
#include "preview.h"

namespace {

std::string usage() {
  return "usage: vornix-image [OPTION]... IMAGE BITMAP\n"
         "       vornix-image [OPTION]... --preview PNG IMAGE [BITMAP]\n" +
         image_usage(2, true);
}

// Exit statuses.
constexpr int kUsageError = 1;
// Covers both an image that cannot be read and one that cannot be converted.
constexpr int kImageRefused = 2;
// Also the status when the text of --help does not reach stdout.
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

// The file of part `number`: `name` with "-<number>" before its
// extension, or at its end when it has none.
std::string part_file_name(const std::string& name, int number) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  // A dot that starts the file's name (".bin") is no extension's.
  const std::size_t dot = name.rfind('.');
  const std::size_t at =
      dot != std::string::npos && dot > start ? dot : name.size();
  return name.substr(0, at) + "-" + std::to_string(number) + name.substr(at);
}

// Reports that the file `name` cannot be written, with the system's reason
// (`error`, errno as the write left it) where it gave one.
int not_written(const char* name, int error) {
  char message[512];
  std::snprintf(message, sizeof message, "cannot be written: %s",
                error != 0 ? std::strerror(error) : "write error");
  print_error(name, message);
  return kNotWritten;
}

}  // namespace

int main(int argc, char* argv[]) {
  start_program(argc, argv);
  ImageOptions options;
  const char* files[2] = {};
  int file_count = 0;
  const char* preview = nullptr;
  // The image options from their table, --preview and --help.
  std::vector<OptionForm> forms;
  std::size_t image_count = 0;
  const ImageOption* image_table = image_option_list(image_count);
  for (std::size_t i = 0; i < image_count; ++i)
    forms.push_back({image_table[i].name, image_table[i].value != nullptr});
  const int preview_option = static_cast<int>(forms.size());
  forms.push_back({"--preview", true});
  const int help = static_cast<int>(forms.size());
  forms.push_back({"--help", false});
  ArgumentCursor cursor{argc, argv};
  for (;;) {
    const Argument argument = next_argument(cursor, forms.data(), forms.size());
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
      case ArgumentKind::kUnwantedValue:
        return usage_error("no value goes with ", forms[argument.option].name);
      case ArgumentKind::kMissingValue:
        return usage_error("a value must follow ", forms[argument.option].name);
      default:
        break;
    }
    if (argument.option == help) {
      std::fputs((usage() + layout_help()).c_str(), stdout);
      return std::fclose(stdout) == 0 ? 0 : kNotWritten;
    }
    if (argument.option == preview_option) {
      preview = argument.value;
      continue;
    }
    std::string problem;
    if (!parse_image_option(forms[argument.option].name, argument.value,
                            options, problem)) {
      return usage_error(problem.c_str(), "");
    }
  }
  std::string problem;
  if (!check_image_options(options, problem))
    return usage_error(problem.c_str(), "");
  if (file_count != 2 && (preview == nullptr || file_count != 1)) {
    return usage_error(preview != nullptr
                           ? "an image is needed"
                           : "an image and a bitmap file are needed",
                       "");
  }
  if (file_count == 2 && files[1][0] == '\0')
    return usage_error("the bitmap file's name is empty", "");
  if (file_count == 2 && same_existing_file(files[0], files[1])) {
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
  PreparedImage image;
  bool prepared =
      prepare_image(bytes, size, options, image, message, sizeof message);
  std::free(bytes);
  if (!prepared) {
    print_error(files[0], message);
    return kImageRefused;
  }
  if (!image.warning.empty()) {
    const std::string warning = "warning: " + image.warning;
    print_error(files[0], warning.c_str());
  }
  // Every part is laid out before any file is written, so that a refused
  // part leaves no files behind.
  std::vector<Bitmap> bitmaps(static_cast<std::size_t>(image.plan.count));
  for (int i = 0; i < image.plan.count; ++i) {
    if (!lay_out_part(image, i, options, bitmaps[static_cast<std::size_t>(i)],
                      message, sizeof message)) {
      std::free(image.pixels.rgba);
      if (image.plan.count > 1) {
        const std::string text =
            "part " + std::to_string(part_rect(image.plan, i).number) + ": " +
            message;
        print_error(files[0], text.c_str());
      } else {
        print_error(files[0], message);
      }
      return kImageRefused;
    }
  }
  std::free(image.pixels.rgba);
  // A mono image that came out all paper or all ink is most often a
  // threshold or transparency that does not suit it; of parts, only when
  // every part did (a sheet has blank cells).
  const char* ink_warning = mono_ink_warning(bitmaps[0], options);
  for (const Bitmap& bitmap : bitmaps) {
    if (mono_ink_warning(bitmap, options) != ink_warning) ink_warning = nullptr;
  }
  if (ink_warning != nullptr) {
    const std::string warning = std::string("warning: ") + ink_warning;
    print_error(files[0], warning.c_str());
  }
  for (int i = 0; i < image.plan.count && file_count == 2; ++i) {
    const std::string name =
        image.plan.kind == PartKind::kWhole
            ? std::string(files[1])
            : part_file_name(files[1], part_rect(image.plan, i).number);
    errno = 0;
    if (!write_bitmap_file(name.c_str(),
                           bitmaps[static_cast<std::size_t>(i)])) {
      return not_written(name.c_str(), errno);
    }
    // Each frame's file and delay, for the code that shows them in turn.
    if (image.plan.kind == PartKind::kFrames) {
      std::printf("%s %d\n", name.c_str(),
                  image.delays[static_cast<std::size_t>(i)] * 10);
    }
  }
  if (image.plan.kind == PartKind::kFrames && std::fflush(stdout) != 0) {
    print_error(nullptr, "standard output cannot be written");
    return kNotWritten;
  }
  for (int i = 0; i < image.plan.count && preview != nullptr; ++i) {
    const Bitmap& bitmap = bitmaps[static_cast<std::size_t>(i)];
    const std::string name = preview_file_name(
        preview, bitmap.width, bitmap.height,
        image.plan.kind == PartKind::kWhole ? -1
                                            : part_rect(image.plan, i).number,
        options.layout);
    // A compressed bitmap is read through the decoders that ship with it.
    std::vector<unsigned char> data;
    if (!unpack_pixel_data(bitmap.data, bitmap.size, options.layout,
                           options.compression, bitmap.width, bitmap.height,
                           data)) {
      print_error(files[0], "its bitmap does not unpack to its layout's size");
      return kImageRefused;
    }
    errno = 0;
    if (!write_preview(name.c_str(), data.data(), bitmap.width, bitmap.height,
                       options.layout)) {
      return not_written(name.c_str(), errno);
    }
  }
  return 0;
}
