// SPDX-License-Identifier: MIT
// Runs the built vornix binary as a child process and collects what it did.
#ifndef VORNIX_TESTS_RUN_PROGRAM_H_
#define VORNIX_TESTS_RUN_PROGRAM_H_

#include <filesystem>
#include <string>
#include <vector>

struct RunResult {
  int status = -1;  // exit status, or -1 when the child did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
  long peak_rss_kib = 0;   // the child's peak resident memory
  bool timed_out = false;  // killed after RunOptions::timeout_seconds
};

struct RunOptions {
  // Largest file the child may write, in bytes; 0 for no limit. Writes past
  // it fail with EFBIG, since the child ignores SIGXFSZ.
  long file_size_limit = 0;
  // The child is killed when it has not ended by then.
  int timeout_seconds = 60;
};

// Runs vornix with `args` (without the program name) in `dir`.
RunResult run_vornix_binary(const std::filesystem::path& dir,
                            const std::vector<std::string>& args,
                            RunOptions options = {});

#endif  // VORNIX_TESTS_RUN_PROGRAM_H_
