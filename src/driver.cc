// SPDX-License-Identifier: MIT

#include <filesystem>
#include <system_error>

#include "bitmap.h"

namespace {

constexpr char kOutputName[] = "bitmap.inc";

void print_usage() {
  std::printf("USAGE:\n");
  std::printf("  vornix { file1.bin file2.bin ... fileN.bin }\n\n");
}

void print_not_found(const char* name) {
  std::printf("ERROR: [%s] FILE NOT FOUND\n", name);
}

void print_not_written() {
  std::printf("ERROR: [%s] CANNOT BE WRITTEN\n", kOutputName);
}

// Reads the file `name` and appends its block under `index` to `out`, or
// only reads it when `out` is null. Returns false, having written nothing,
// when the file cannot be opened or its stream reports a read error; end of
// file is no error.
bool convert_file(const char* name, int index, std::FILE* out) {
  static Bitmap bitmap;
  std::FILE* in = std::fopen(name, "rb");
  if (in == nullptr) return false;
  // The reader asks for the header and then for all the data it can use,
  // so a stream buffer would only add a copy and a read.
  std::setvbuf(in, nullptr, _IONBF, 0);
  read_bitmap(in, bitmap);
  bool readable = std::ferror(in) == 0;
  if (readable && out != nullptr) write_block(out, index, bitmap);
  std::fclose(in);
  return readable;
}

// A half-written include file would look newer than every bitmap to make
// and Ninja, so it goes, as a compiler's failed output does. Whatever is not
// a regular file (a device, a pipe) is left as it is; for a symbolic link to
// a regular file the link goes and its target stays.
void remove_failed_output() {
  std::error_code error;
  if (std::filesystem::is_regular_file(kOutputName, error))
    std::filesystem::remove(kOutputName, error);
}

}  // namespace

int run_vornix(int argc, char* argv[]) {
  if (argc <= 1) {
    print_usage();
    return 1;
  }

  std::FILE* out = std::fopen(kOutputName, "w");
  if (out == nullptr) {
    print_not_written();
    return 2;
  }

  // Once a write has failed, later blocks are not written, so that they
  // cannot land after a gap; every argument is still opened and read so
  // that each one that fails is reported.
  bool written = true;
  for (int position = 1; position < argc; ++position) {
    if (!convert_file(argv[position], position - 1, written ? out : nullptr)) {
      print_not_found(argv[position]);
    } else if (written && std::ferror(out) != 0) {
      written = false;
    }
  }
  std::printf("\n");

  if (std::fclose(out) != 0) written = false;
  if (!written) {
    remove_failed_output();
    print_not_written();
    return 2;
  }
  return 0;
}
