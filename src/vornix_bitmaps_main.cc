// SPDX-License-Identifier: MIT
// vornix-bitmaps: the build step. Converts a list of bitmap files into
// bitmap.inc, byte for byte as vornix does, and writes bitmap_names.h, in
// one run; fails, naming the file, on any bitmap that vornix would leave out
// or cut, and then writes nothing. Images (by the name's extension) are
// converted in memory, as vornix-image converts them, on the way. An output
// that would not change keeps its file and time stamp, so that the build tool
// rebuilds nothing after it.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap.h"
#include "bitmap_names.h"
#include "image.h"
#include "output.h"
#include "platform.h"
#include "write_text.h"

namespace {

constexpr char kUsage[] =
    "usage: vornix-bitmaps [-o DIR] [--names-header FILE] [--list FILE]\n"
    "                      [--name NAME]... [--no-shadow DIR]...\n"
    "                      [--format LAYOUT] [--threshold N] [--invert]\n"
    "                      [--background RRGGBB] [--] [BITMAP]...\n";

void print_error(const std::string& text) {
  std::string line = "vornix-bitmaps: " + text + "\n";
  write_text(stderr, line.data(), line.size());
}

std::string reason(int error) {
  return error != 0 ? std::strerror(error) : "read error";
}

// Appends the lines of the list file `name` to `paths`: one bitmap a line,
// each line as it stands (a name may hold blanks), empty lines skipped.
bool read_list(const char* name, std::vector<std::string>& paths) {
  std::FILE* in = open_file(name, "rb");
  if (in == nullptr) {
    print_error(std::string(name) + ": cannot open the list: " + reason(errno));
    return false;
  }
  std::string line;
  int c;
  errno = 0;
  while ((c = std::getc(in)) != EOF) {
    if (c != '\n') {
      line += static_cast<char>(c);
    } else {
      if (!line.empty()) paths.push_back(line);
      line.clear();
    }
  }
  bool read = std::ferror(in) == 0;
  int error = errno;
  std::fclose(in);
  if (!line.empty()) paths.push_back(line);
  if (!read) {
    print_error(std::string(name) + ": cannot read the list: " + reason(error));
  }
  return read;
}

// True when `name` exists (as anything: a file, a directory).
bool exists(const std::string& name) {
  std::FILE* file = open_file(name.c_str(), "rb");
  if (file != nullptr) {
    std::fclose(file);
    return true;
  }
  return errno != ENOENT;
}

// A bitmap.inc or bitmap_names.h in a directory of the target's sources
// would be included in place of the one made here.
bool check_shadow(const std::string& dir) {
  bool clear = true;
  for (const char* file : {"bitmap.inc", "bitmap_names.h"}) {
    std::string name = dir + "/" + file;
    if (exists(name)) {
      print_error(
          name + " is in a directory of the sources, where #include \"" + file +
          "\" finds it before the one the build makes; remove it");
      clear = false;
    }
  }
  return clear;
}

// The options for the images of this run.
ImageOptions image_options;

// Converts the image file `name` into `bitmap`. Reports, naming the file,
// and returns false when it cannot be read or is refused.
bool read_image(const std::string& name, Bitmap& bitmap) {
  char message[512];
  unsigned char* bytes = nullptr;
  std::size_t size = 0;
  bool converted =
      read_image_file(name.c_str(), bytes, size, message, sizeof message) &&
      convert_image(bytes, size, image_options, bitmap, message,
                    sizeof message);
  std::free(bytes);
  if (!converted) print_error(name + ": " + message);
  return converted;
}

// Reads the bitmap file `name` into `bitmap`, or converts it when its name
// is an image's. Reports, naming the file, and returns false when it cannot
// be opened or read, holds more data than a block takes, or starts like an
// image under another name, which would give a block of nonsense.
bool read_file(const std::string& name, Bitmap& bitmap) {
  if (is_image_name(name.c_str())) return read_image(name, bitmap);
  std::FILE* in = open_file(name.c_str(), "rb");
  if (in == nullptr) {
    print_error(name + ": cannot be opened: " + reason(errno));
    return false;
  }
  // Enough for every signature image_format() knows.
  unsigned char start[kHeaderSize + 2];
  std::size_t start_size = std::fread(start, 1, sizeof start, in);
  const char* format = image_format(start, start_size);
  if (format == nullptr && std::fseek(in, 0, SEEK_SET) != 0) {
    int error = errno;
    std::fclose(in);
    print_error(name + ": cannot be read: " + reason(error));
    return false;
  }
  if (format != nullptr) {
    std::fclose(in);
    print_error(name + ": looks like a " + format +
                " image, not a bitmap file; only names ending in .png, .gif, "
                ".bmp, .jpg, .jpeg, .pbm, .pgm, .ppm or .pnm are converted as "
                "images: rename it");
    return false;
  }
  errno = 0;
  read_bitmap(in, bitmap);
  bool fits = bitmap.size < kDataLimit || std::getc(in) == EOF;
  int error = errno;
  bool read = std::ferror(in) == 0;
  std::fclose(in);
  if (!read) {
    print_error(name + ": cannot be read: " + reason(error));
    return false;
  }
  if (!fits) {
    print_error(name + ": has more than " + std::to_string(kDataLimit) +
                " data bytes, which bitmap.inc cannot hold; shorten the file "
                "or split it into bitmaps of their own");
    return false;
  }
  return true;
}

// Converts `paths` into `inc`. Every file is read, so that each one that
// fails is reported; after the first failure nothing more is written and
// `inc` is left as it was. An `inc` that would not change keeps its file
// and time stamp.
bool write_inc(const std::vector<std::string>& paths, const std::string& inc) {
  static Bitmap bitmap;
  if (!begin_output(inc.c_str())) {
    print_error(inc + ": cannot be written: " + reason(errno));
    return false;
  }
  bool converted = true;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!read_file(paths[i], bitmap)) {
      converted = false;
    } else if (converted) {
      write_block(static_cast<int>(i), bitmap);
    }
  }
  if (!converted) {
    cancel_output();
    return false;
  }
  flush_blocks();
  if (finish_output(true) == OutputResult::kFailed) {
    print_error(inc + ": cannot be written: " + reason(errno));
    return false;
  }
  return true;
}

bool write_names(const std::vector<std::string>& names,
                 const std::string& header) {
  std::string text = names_header(names);
  bool written = begin_output(header.c_str());
  if (written) {
    write_output(text.data(), text.size());
    written = finish_output(true) != OutputResult::kFailed;
  }
  if (!written) print_error(header + ": cannot be written: " + reason(errno));
  return written;
}

// Sets `value` to the argument after option `option` at argv[at], advancing
// `at`, and returns true; reports a missing argument.
bool take_value(int argc, char* argv[], int& at, const char* option,
                const char*& value) {
  if (std::strcmp(argv[at], option) != 0) return false;
  if (at + 1 >= argc) {
    print_error(std::string(option) + " needs an argument");
    value = nullptr;
    return true;
  }
  value = argv[++at];
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  start_program(argc, argv);
  std::string dir = ".";
  std::string header;
  std::vector<std::string> paths;
  std::vector<std::string> names;
  std::vector<std::string> source_dirs;
  bool usage_error = false;
  int at = 1;
  for (; at < argc && !usage_error; ++at) {
    const char* value = nullptr;
    if (std::strcmp(argv[at], "--") == 0) {
      ++at;
      break;
    }
    if (std::strcmp(argv[at], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return std::fclose(stdout) == 0 ? 0 : 1;
    }
    if (take_value(argc, argv, at, "-o", value)) {
      if (value != nullptr) dir = value;
    } else if (take_value(argc, argv, at, "--names-header", value)) {
      if (value != nullptr) header = value;
    } else if (take_value(argc, argv, at, "--list", value)) {
      if (value != nullptr && !read_list(value, paths)) return 1;
    } else if (take_value(argc, argv, at, "--name", value)) {
      if (value != nullptr) names.push_back(value);
    } else if (take_value(argc, argv, at, "--no-shadow", value)) {
      if (value != nullptr) source_dirs.push_back(value);
    } else if (std::strcmp(argv[at], "--invert") == 0) {
      image_options.invert = true;
      continue;
    } else if (take_value(argc, argv, at, "--format", value)) {
      if (value != nullptr && !parse_layout(value, image_options.layout)) {
        print_error(std::string("unknown layout ") + value);
        value = nullptr;
      }
    } else if (take_value(argc, argv, at, "--threshold", value)) {
      if (value != nullptr &&
          !parse_threshold(value, image_options.threshold)) {
        print_error(
            std::string("the threshold is a whole number from 0 to 256, not ") +
            value);
        value = nullptr;
      }
    } else if (take_value(argc, argv, at, "--background", value)) {
      if (value != nullptr &&
          !parse_background(value, image_options.background)) {
        print_error(
            std::string("the background is RRGGBB in hexadecimal, not ") +
            value);
        value = nullptr;
      }
    } else if (argv[at][0] == '-' && argv[at][1] != '\0') {
      print_error(std::string("unknown option ") + argv[at] +
                  "; a bitmap whose name starts with '-' goes after --");
      usage_error = true;
      break;
    } else {
      paths.push_back(argv[at]);
      continue;
    }
    if (value == nullptr) usage_error = true;
  }
  for (; at < argc && !usage_error; ++at) paths.push_back(argv[at]);
  if (!usage_error && paths.empty()) {
    print_error("no bitmaps given");
    usage_error = true;
  }
  if (usage_error) {
    write_text(stderr, kUsage, sizeof kUsage - 1);
    return 1;
  }
  if (header.empty()) header = dir + "/bitmap_names.h";

  if (!names.empty() && names.size() != paths.size()) {
    print_error(std::to_string(names.size()) + " names for " +
                std::to_string(paths.size()) +
                " bitmaps; give one name (--name) for each bitmap, in the same "
                "order");
    return 1;
  }
  if (names.empty()) {
    for (const std::string& path : paths) names.push_back(name_from_path(path));
  }
  std::string problem;
  if (!check_names(paths, names, problem)) {
    print_error(problem);
    return 1;
  }
  bool clear = true;
  for (const std::string& source_dir : source_dirs) {
    clear = check_shadow(source_dir) && clear;
  }
  if (!clear) return 1;

  if (!write_inc(paths, dir + "/bitmap.inc")) return 1;
  if (!write_names(names, header)) return 1;
  return 0;
}
