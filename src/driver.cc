#include "bitmap.h"
#include "platform.h"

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

// Standard output is checked once, at the end: whatever was printed has
// reached it, or the run says so through its status.
bool flush_messages() {
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

// Reads the file `name` and appends its block under `index` to `out`, or
// only reads it when `out` is null. Returns false, having written nothing,
// when the file cannot be opened or its stream reports a read error; end of
// file is no error.
bool convert_file(const char* name, int index, std::FILE* out) {
  static Bitmap bitmap;
  // One read fills this buffer with the header and all the data a file can
  // give, and for a short file one more finds its end: no reader does less.
  // A buffer of the program's own keeps the stream from allocating one.
  static char stream_buffer[kHeaderSize + kDataLimit];
  std::FILE* in = open_file(name, "rb");
  if (in == nullptr) return false;
  std::setvbuf(in, stream_buffer, _IOFBF, sizeof stream_buffer);
  read_bitmap(in, bitmap);
  bool readable = std::ferror(in) == 0;
  if (readable && out != nullptr) write_block(out, index, bitmap);
  std::fclose(in);
  return readable;
}

}  // namespace

int run_vornix(int argc, char* argv[]) {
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
    flush_messages();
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
  if (written) flush_blocks(out);
  std::printf("\n");

  if (!close_output(out)) written = false;
  // The messages go out before the new file takes its place: a run ended by
  // a broken pipe here leaves the previous bitmap.inc.
  bool printed = flush_messages();
  if (written && !commit_output()) written = false;
  if (!written) {
    print_not_written();
    flush_messages();
    return 2;
  }
  return printed ? 0 : 3;
}
