// SPDX-License-Identifier: MIT
// vornix-bitmaps: the build step. Converts a list of bitmap files and
// images into bitmap.inc, byte for byte as vornix does, and bitmap_names.h
// (or the pieces of arrays the build compiles, and bitmap_arrays.h).
// main() parses the options; the step's library does the rest.

#include <cstdio>
#include <string>

#include "platform.h"
#include "step_options.h"
#include "step_run.h"
#include "write_text.h"

int main(int argc, char* argv[]) {
  start_program(argc, argv);
  StepOptions options;
  switch (parse_step_options(argc, argv, options)) {
    case StepParse::kHelp:
      std::fputs(step_usage().c_str(), stdout);
      return std::fclose(stdout) == 0 ? 0 : 1;
    case StepParse::kUsageError: {
      const std::string usage = step_usage();
      write_text(stderr, usage.data(), usage.size());
      return 1;
    }
    case StepParse::kFailed:
      return 1;
    case StepParse::kRun:
      break;
  }
  return run_step(options);
}
