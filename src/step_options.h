// SPDX-License-Identifier: MIT
// What a run of the build step is asked to do, as its command line gives
// it, and the usage text.
#ifndef VORNIX_STEP_OPTIONS_H_
#define VORNIX_STEP_OPTIONS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "array_forms.h"
#include "image.h"
#include "target_headers.h"

// The usage text, the image options' lists included.
std::string step_usage();

struct StepInputName {
  std::string path;
  bool raw;           // a bitmap file whatever its name or content (--raw)
  std::size_t image;  // its image options: StepOptions::images[image]
  std::string name;   // --name before it; empty: the name its path gives
};

struct StepOptions {
  std::string dir = ".";
  std::string header;  // empty: bitmap_names.h or bitmap_arrays.h in `dir`
  std::string stamp;
  std::string preview_dir;  // --preview: a picture of each bitmap there
  std::string set;
  std::vector<StepInputName> inputs;
  std::vector<std::string> renames;
  std::vector<std::string> shadow_dirs;   // --no-shadow
  std::vector<std::string> shadow_lists;  // --no-shadow-list
  bool check_shadow_only = false;
  // The sets of image options, each as it stood before the files that
  // have it; every input names one.
  std::vector<ImageOptions> images;
  // The pieces: on with --piece-size (bitmaps a piece) or --piece-bytes
  // (data bytes a piece); `pieces` 0 for as many as the data fills.
  bool compile = false;
  std::size_t piece_size = 0;
  std::size_t piece_bytes = 0;
  std::size_t pieces = 0;
  std::string prefix;
  std::string suffix = ".c";
  ArrayForm form = ArrayForm::kText;  // --array-form
  // Where the compiled arrays go: their alignment in bytes (0: by the
  // layout, see array_alignment()), a section, and attribute text.
  std::size_t align = 0;
  std::string section;
  std::string attribute;
  // The headers for display libraries (--target), each once.
  std::vector<Target> targets;
};

enum class StepParse { kRun, kHelp, kUsageError, kFailed };

// Fills `options` from the command line, reading each --list as it comes:
// its lines stand in its place. The options of the files (--name, --raw,
// --reset, the image options) hold for the files after them.
// Reports every refusal on standard error, the usage text after a usage
// error (kUsageError); kFailed is a list that cannot be read or a value
// that is refused.
StepParse parse_step_options(int argc, char* argv[], StepOptions& options);

#endif  // VORNIX_STEP_OPTIONS_H_
