// SPDX-License-Identifier: MIT

#include "step_shadow.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform.h"
#include "step_list.h"
#include "step_paths.h"
#include "step_report.h"

namespace {

// Looks for generated headers left in a directory by trying to open each name there, and goes on
// after a hit so that one run reports them all. Plain directories are checked as given. The paths
// of a list are reduced to their directories and taken in order until the step's own output
// directory.
constexpr const char* kGeneratedHeaders[] = {"bitmap.inc", "bitmap_names.h",
                                             "bitmap_arrays.h"};

// True when `name` exists (as anything: a file, a directory).
bool exists(const std::string& name) {
  std::FILE* file = open_file(name.c_str(), "rb");
  if (file != nullptr) {
    std::fclose(file);
    return true;
  }
  // A failure other than ENOENT, such as a denied permission, counts as present.
  return errno != ENOENT;
}

bool check_directory(const std::string& dir) {
  bool clear = true;
  for (const char* file : kGeneratedHeaders) {
    std::string name = dir + "/" + file;
    if (exists(name)) {
      step_error(name + " is in a directory of the sources, where #include \"" +
                 file +
                 "\" finds it before the one the build makes; remove it");
      clear = false;
    }
  }
  return clear;
}

}  // namespace

bool check_shadows(const StepOptions& options) {
  bool clear = true;
  for (const std::string& dir : options.shadow_dirs) {
    // The call comes first, since && would skip it once clear is false.
    clear = check_directory(dir) && clear;
  }
  const std::string own = same_file_key(options.dir);
  for (const std::string& list : options.shadow_lists) {
    std::vector<std::string> paths;
    if (!read_lines(list, paths)) {
      clear = false;
      continue;
    }
    std::vector<std::string> checked;
    for (const std::string& path : paths) {
      const std::string dir = directory_of(path);
      const std::string key = same_file_key(dir);
      // What comes after the build's own directory is never reached.
      if (key == own) break;
      bool seen = false;
      // Several paths may share a directory, so each key is checked once per list.
      for (const std::string& other : checked) seen = seen || other == key;
      if (seen) continue;
      checked.push_back(key);
      clear = check_directory(dir) && clear;
    }
  }
  return clear;
}
