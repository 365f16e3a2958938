// SPDX-License-Identifier: MIT

#include <cstddef>
#include <cstring>

#include "bitmap.h"
#include "platform.h"

namespace {

constexpr char kOutputName[] = "bitmap.inc";

// Messages go to standard output unbuffered, one write per line, so that
// every line is out before the program goes on, lines of parallel runs do
// not mix, and a write interrupted by a signal can be tried again: a stdio
// buffer whose write failed is lost.
void print_text(const char* text, std::size_t size) {
  write_text(stdout, text, size);
}

void print_line(const char* before, const char* name, const char* after) {
  char line[1024];
  int size = std::snprintf(line, sizeof line, "%s%s%s", before, name, after);
  if (size >= 0 && static_cast<std::size_t>(size) < sizeof line) {
    print_text(line, static_cast<std::size_t>(size));
  } else {
    print_text(before, std::strlen(before));
    print_text(name, std::strlen(name));
    print_text(after, std::strlen(after));
  }
}

void print_usage() {
  print_line("USAGE:\n", "",
             "  vornix { file1.bin file2.bin ... fileN.bin }\n\n");
}

void print_not_found(const char* name) {
  print_line("ERROR: [", name, "] FILE NOT FOUND\n");
}

void print_not_written() {
  print_line("ERROR: [", kOutputName, "] CANNOT BE WRITTEN\n");
}

// Reads the file `name` and appends its block under `index` to `out`, or
// only reads it when `out` is null. Returns false, having written nothing,
// when the file cannot be opened or its stream reports a read error; end of
// file is no error.
bool convert_file(const char* name, int index, std::FILE* out) {
  // One read fills the stream's buffer with the header and all the data a
  // file can give, and for a short file one more finds its end: no reader
  // does less. The data is then copied from the buffer into the record;
  // the buffer is placed so that the two lie half a page apart, since a
  // copy between addresses a few bytes apart modulo the page size runs at a
  // fraction of its speed on common processors.
  constexpr std::size_t kPage = 4096;
  constexpr std::size_t kShift =
      (offsetof(Bitmap, data) + kPage / 2 - kHeaderSize) % kPage;
  alignas(kPage) static Bitmap bitmap;
  alignas(kPage) static char stream_buffer[kShift + kHeaderSize + kDataLimit];
  std::FILE* in = open_file(name, "rb");
  if (in == nullptr) return false;
  std::setvbuf(in, stream_buffer + kShift, _IOFBF, kHeaderSize + kDataLimit);
  read_bitmap(in, bitmap);
  bool readable = std::ferror(in) == 0;
  if (readable && out != nullptr) write_block(out, index, bitmap);
  std::fclose(in);
  return readable;
}

}  // namespace

int run_vornix(int argc, char* argv[]) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc <= 1) {
    print_usage();
    return 1;
  }

  // The blocks go to a new file that replaces bitmap.inc only once it is
  // complete, so a failed or interrupted run leaves the previous one as it
  // was.
  std::FILE* out = begin_output(kOutputName);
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
  flush_blocks(out);
  // The messages are out before the new file takes its place: a run ended
  // by a broken pipe leaves the previous bitmap.inc.
  print_text("\n", 1);

  if (!close_output(out)) written = false;
  if (written && !commit_output()) written = false;
  if (!written) {
    print_not_written();
    return 2;
  }
  return std::ferror(stdout) == 0 ? 0 : 3;
}
