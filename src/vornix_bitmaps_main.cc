// SPDX-License-Identifier: MIT
// vornix-bitmaps: the build step. Converts a list of bitmap files into
// bitmap.inc, byte for byte as vornix does, and writes bitmap_names.h, in
// one run; fails, naming the file, on any bitmap that vornix would leave out
// or cut, and then writes nothing. Images (by the name's extension) are
// converted in memory, as vornix-image converts them, on the way. An output
// that would not change keeps its file and time stamp, so that the build tool
// rebuilds nothing after it.

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap.h"
#include "bitmap_names.h"
#include "bitmap_pieces.h"
#include "image.h"
#include "output.h"
#include "platform.h"
#include "write_text.h"

namespace {

std::string usage() {
  return "usage: vornix-bitmaps [-o DIR] [--names-header FILE] [--list FILE]\n"
         "                      [--name NAME]... [--no-shadow DIR]... "
         "[--stamp FILE]\n"
         "                      [--piece-size N [--pieces N] [--prefix "
         "PREFIX]\n"
         "                       [--piece-suffix SUFFIX]] [--] [BITMAP]...\n"
         "images:\n" +
         image_usage(2, false);
}

void print_usage() {
  const std::string text = usage();
  write_text(stderr, text.data(), text.size());
}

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
  for (const char* file : {"bitmap.inc", "bitmap_names.h", "bitmap_arrays.h"}) {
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
  std::string warning;
  bool converted =
      read_image_file(name.c_str(), bytes, size, message, sizeof message) &&
      convert_image(bytes, size, image_options, bitmap, warning, message,
                    sizeof message);
  std::free(bytes);
  if (!converted) print_error(name + ": " + message);
  if (converted && !warning.empty())
    print_error(name + ": warning: " + warning);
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
  // read_bitmap() reads the stream unbuffered, straight into the record;
  // one more byte then tells whether the file holds more than a block takes.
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
  // The header and the first data bytes: enough for every signature
  // image_format() knows. Taken from the record, so that a bitmap file read
  // from a pipe is read once.
  unsigned char start[kHeaderSize + 2];
  std::memcpy(start, bitmap.header, kHeaderSize);
  std::size_t extra = bitmap.size < 2 ? bitmap.size : 2;
  std::memcpy(start + kHeaderSize, bitmap.data, extra);
  const char* format = image_format(start, kHeaderSize + extra);
  if (format != nullptr) {
    print_error(name + ": looks like a " + format +
                " image, not a bitmap file; only names ending in .png, .gif, "
                ".bmp, .jpg, .jpeg, .pbm, .pgm, .ppm or .pnm are converted as "
                "images: rename it");
    return false;
  }
  return true;
}

// Creates or empties the file `name`, giving it the current time, for a
// build tool that sees by it that the step has run.
bool touch_stamp(const std::string& name) {
  std::FILE* file = open_file(name.c_str(), "w");
  if (file != nullptr && std::fclose(file) == 0) return true;
  print_error(name + ": cannot be written: " + reason(errno));
  return false;
}

bool finish(const std::string& name) {
  if (finish_output(true) != OutputResult::kFailed) return true;
  print_error(name + ": cannot be written: " + reason(errno));
  return false;
}

// Converts `paths` into `inc`. Every file is read, so that each one that
// fails is reported; after the first failure nothing more is written and
// `inc` is left as it was. An `inc` that would not change keeps its file
// and time stamp. `shapes`, when given, receives each bitmap's width, height
// and size.
bool write_inc(const std::vector<std::string>& paths, const std::string& inc,
               std::vector<BitmapShape>* shapes = nullptr) {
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
      if (shapes != nullptr) {
        shapes->push_back({bitmap.width, bitmap.height, bitmap.size});
      }
    }
  }
  if (!converted) {
    cancel_output();
    return false;
  }
  flush_blocks();
  return finish(inc);
}

bool write_file(const std::string& text, const std::string& name) {
  if (!begin_output(name.c_str())) {
    print_error(name + ": cannot be written: " + reason(errno));
    return false;
  }
  write_output(text.data(), text.size());
  return finish(name);
}

bool write_names(const std::vector<std::string>& names,
                 const std::string& header) {
  return write_file(names_header(names), header);
}

// The arrays compiled by the build: `pieces` pieces of `piece_size`
// bitmaps (the last ones shorter or empty), each a bitmap.inc and a source
// named by `suffix`, then bitmap_arrays.h as `header`. Every bitmap is read
// before any piece is written, so that each one that fails is reported and
// a failure leaves every output as it was.
bool write_pieces(const std::vector<std::string>& paths,
                  const std::vector<std::string>& names,
                  const std::string& prefix, std::size_t piece_size,
                  std::size_t pieces, const std::string& suffix,
                  const std::string& dir, const std::string& header) {
  static Bitmap bitmap;
  bool readable = true;
  for (const std::string& path : paths) {
    readable = read_file(path, bitmap) && readable;
  }
  if (!readable) return false;
  std::vector<std::string> symbols;
  symbols.reserve(names.size());
  for (const std::string& name : names) {
    symbols.push_back(array_symbol(prefix, name));
  }
  std::vector<BitmapShape> shapes;
  const std::string in_dir = dir + "/";
  for (std::size_t piece = 0; piece < pieces; ++piece) {
    std::size_t first = piece * piece_size;
    if (first > paths.size()) first = paths.size();
    std::size_t count = paths.size() - first;
    if (count > piece_size) count = piece_size;
    auto begin = paths.begin() + static_cast<std::ptrdiff_t>(first);
    std::vector<std::string> part(begin,
                                  begin + static_cast<std::ptrdiff_t>(count));
    std::string inc = piece_inc_name(piece);
    if (!write_inc(part, in_dir + inc, &shapes) ||
        !write_file(piece_source(symbols, shapes, first, count, inc),
                    in_dir + piece_source_name(piece, suffix))) {
      return false;
    }
  }
  return write_file(arrays_header(names, symbols, shapes), header);
}

// Checks the options of the pieces, then writes them: `pieces` as given,
// else as many as the list fills.
bool write_arrays(const std::vector<std::string>& paths,
                  const std::vector<std::string>& names, const char* piece_size,
                  const char* pieces, const char* prefix, const char* suffix,
                  const std::string& dir, const std::string& header) {
  std::size_t size = 0;
  std::size_t count = 0;
  std::string problem;
  if (!parse_count(piece_size, size)) {
    problem = std::string("--piece-size ") + piece_size +
              ": give the number of bitmaps in a piece, 1 or more";
  } else if (pieces != nullptr && !parse_count(pieces, count)) {
    problem = std::string("--pieces ") + pieces +
              ": give the number of pieces, 1 or more";
  } else if (prefix != nullptr && !check_prefix(prefix, problem)) {
    problem = "--prefix: " + problem;
  } else if (pieces != nullptr && pieces_needed(paths.size(), size) > count) {
    problem = "the list holds " + std::to_string(paths.size()) +
              " bitmaps, more than " + pieces + " pieces of " + piece_size +
              " hold: the list changed since the build was set up, or an "
              "entry gave more than one file; configure again, or give a "
              "larger piece size";
  }
  if (!problem.empty()) {
    print_error(problem);
    return false;
  }
  if (pieces == nullptr) count = pieces_needed(paths.size(), size);
  return write_pieces(paths, names, prefix ? prefix : "", size, count,
                      suffix ? suffix : ".c", dir, header);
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
  std::string stamp;
  std::vector<std::string> paths;
  std::vector<std::string> names;
  std::vector<std::string> source_dirs;
  const char* piece_size = nullptr;
  const char* pieces = nullptr;
  const char* prefix = nullptr;
  const char* suffix = nullptr;
  bool usage_error = false;
  int at = 1;
  for (; at < argc && !usage_error; ++at) {
    const char* value = nullptr;
    if (std::strcmp(argv[at], "--") == 0) {
      ++at;
      break;
    }
    if (std::strcmp(argv[at], "--help") == 0) {
      std::fputs(usage().c_str(), stdout);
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
    } else if (take_value(argc, argv, at, "--stamp", value)) {
      if (value != nullptr) stamp = value;
    } else if (take_value(argc, argv, at, "--piece-size", value)) {
      piece_size = value;
    } else if (take_value(argc, argv, at, "--pieces", value)) {
      pieces = value;
    } else if (take_value(argc, argv, at, "--prefix", value)) {
      prefix = value;
    } else if (take_value(argc, argv, at, "--piece-suffix", value)) {
      suffix = value;
    } else if (const ImageOption* option = find_image_option(argv[at], false)) {
      if (option->value != nullptr) {
        take_value(argc, argv, at, option->name, value);
        if (value == nullptr) {
          usage_error = true;
          break;
        }
      }
      std::string problem;
      if (!parse_image_option(option->name, value, image_options, problem)) {
        print_error(problem);
        usage_error = true;
        break;
      }
      if (option->value == nullptr) continue;
    } else if (find_image_option(argv[at], true) != nullptr) {
      print_error(std::string(argv[at]) +
                  " makes several bitmaps of one image, which vornix-image "
                  "writes; the build step takes one bitmap a file");
      usage_error = true;
      break;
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
  std::string problem;
  if (!usage_error && !check_image_options(image_options, problem)) {
    print_error(problem);
    usage_error = true;
  }
  if (!usage_error && paths.empty()) {
    print_error("no bitmaps given");
    usage_error = true;
  }
  if (usage_error) {
    print_usage();
    return 1;
  }
  if (piece_size == nullptr && (pieces || prefix || suffix)) {
    print_error("--pieces, --prefix and --piece-suffix go with --piece-size");
    print_usage();
    return 1;
  }
  if (header.empty()) {
    header = dir + (piece_size ? "/bitmap_arrays.h" : "/bitmap_names.h");
  }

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
  if (!check_names(paths, names, problem)) {
    print_error(problem);
    return 1;
  }
  bool clear = true;
  for (const std::string& source_dir : source_dirs) {
    clear = check_shadow(source_dir) && clear;
  }
  if (!clear) return 1;

  if (piece_size != nullptr) {
    if (!write_arrays(paths, names, piece_size, pieces, prefix, suffix, dir,
                      header)) {
      return 1;
    }
  } else {
    if (!write_inc(paths, dir + "/bitmap.inc")) return 1;
    if (!write_names(names, header)) return 1;
  }
  if (!stamp.empty() && !touch_stamp(stamp)) return 1;
  return 0;
}
