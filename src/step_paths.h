// SPDX-License-Identifier: MIT
// Paths the build step compares: two names of one file, whatever the
// spelling ("out/./x", "out//x", an absolute name, a link to the
// directory).
#ifndef VORNIX_STEP_PATHS_H_
#define VORNIX_STEP_PATHS_H_

#include <string>

// `path` made absolute, its links resolved as far as it exists, "." and
// ".." taken out; the text itself when that fails.
std::string same_file_key(const std::string& path);

// The directory a file of the list of --no-shadow-list stands for: a
// directory for itself, any other path for the directory that holds it.
std::string directory_of(const std::string& path);

#endif  // VORNIX_STEP_PATHS_H_
