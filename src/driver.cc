// SPDX-License-Identifier: MIT

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "bitmap.h"
#include "exit_status.h"
#include "output.h"
#include "platform.h"
#include "run_vornix.h"
#include "write_text.h"

namespace {

constexpr char kOutputName[] = "bitmap.inc";

// Set when a message could not be written because standard output is a
// pipe that nobody reads any more.
bool pipe_broken = false;

// Messages go to standard output unbuffered, one write per line, so that
// every line is out before the program goes on, lines of parallel runs do
// not mix, and a write interrupted by a signal can be tried again: a stdio
// buffer whose write failed is lost.
void print_text(const char* text, std::size_t size) {
  if (std::ferror(stdout) != 0) return;
  write_text(stdout, text, size);
  if (std::ferror(stdout) != 0 && errno == EPIPE) pipe_broken = true;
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

// Reads the file `name` and appends its block under `index` to the output.
// Returns false, having written nothing, when the file cannot be opened or
// its stream reports a read error; end of file is no error.
bool convert_file(Output& out, const char* name, int index) {
  static Bitmap bitmap;
  std::FILE* in = open_file(name, "rb");
  if (in == nullptr) return false;
  read_bitmap(in, bitmap);
  bool readable = std::ferror(in) == 0;
  if (readable) write_block(out, index, bitmap);
  std::fclose(in);
  return readable;
}

// The status of a run whose bitmap.inc is complete: messages lost on the
// way, or only shown to be lost by closing standard output (an interrupted
// close has closed all the same), make it 3. A pipe that broke ends the
// process by SIGPIPE where the caller let that signal end it.
int status_of_complete_run() {
  bool lost = std::ferror(stdout) != 0;
  if (std::fclose(stdout) != 0 && errno != EINTR) lost = true;
  if (!lost) return kStatusOk;
  if (pipe_broken) end_by_broken_pipe();
  return kStatusMessagesLost;
}

}  // namespace

int run_vornix(int argc, char* argv[]) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc <= 1) {
    print_usage();
    return kStatusUsage;
  }

  // The blocks go to a new file that replaces bitmap.inc only once it is
  // complete, so a failed or interrupted run leaves the previous one as it
  // was.
  Output out;
  if (!begin_output(out, kOutputName)) {
    print_not_written();
    return kStatusNotWritten;
  }

  // Once a write has failed, later blocks are not written, so that they
  // cannot land after a gap; every argument is still opened and read so
  // that each one that fails is reported.
  for (int position = 1; position < argc; ++position) {
    if (!convert_file(out, argv[position], position - 1))
      print_not_found(argv[position]);
  }
  flush_blocks(out);
  print_text("\n", 1);

  // The messages were only a report: a standard output that broke on the
  // way costs the status, not the output.
  if (commit_output(out) == OutputResult::kFailed) {
    print_not_written();
    return kStatusNotWritten;
  }
  return status_of_complete_run();
}
