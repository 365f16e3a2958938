// SPDX-License-Identifier: MIT
// Paths the build step compares: two names of one file, whatever the
// spelling ("out/./x", "out//x", an absolute name, a link to the
// directory).
#ifndef VORNIX_STEP_PATHS_H_
#define VORNIX_STEP_PATHS_H_

#include <string>
#include <utility>
#include <vector>

// `path` made absolute, its links resolved as far as it exists, "." and
// ".." taken out; the text itself when that fails.
std::string same_file_key(const std::string& path);

// The directories whose keys same_file_key_in() found, each with its key.
using DirectoryKeys = std::vector<std::pair<std::string, std::string>>;

// same_file_key() of `path`, the key of its directory looked up once for
// all the files in it (in `dirs`): many outputs in one directory cost one
// look at each, not one resolution each. A link to nothing gives the key
// of the file it would create.
std::string same_file_key_in(const std::string& path, DirectoryKeys& dirs);

// The directory a file of the list of --no-shadow-list stands for: a
// directory for itself, any other path for the directory that holds it.
std::string directory_of(const std::string& path);

#endif  // VORNIX_STEP_PATHS_H_
