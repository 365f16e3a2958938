// SPDX-License-Identifier: MIT
// The list files of the build step (--list, --no-shadow-list).
#ifndef VORNIX_STEP_LIST_H_
#define VORNIX_STEP_LIST_H_

#include <cstddef>
#include <string>
#include <vector>

// Appends the lines of the list file `name` to `lines`: one path a line,
// each line as it stands (a name may hold blanks) but for a CR before its
// end, which editors on Windows write; empty lines are skipped. `numbers`,
// when given, receives each line's number from 1. Reports, naming the list,
// and returns false when it cannot be opened or read.
bool read_lines(const std::string& name, std::vector<std::string>& lines,
                std::vector<std::size_t>* numbers = nullptr);

#endif  // VORNIX_STEP_LIST_H_
