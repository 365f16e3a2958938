// SPDX-License-Identifier: MIT

#include "step_report.h"

#include <cstdio>
#include <cstring>

#include "write_text.h"

void step_error(const std::string& text) {
  std::string line = "vornix-bitmaps: " + text + "\n";
  write_text(stderr, line.data(), line.size());
}

void step_warning(const std::string& file, const std::string& text) {
  step_error(file + ": warning: " + text);
}

std::string error_reason(int error) {
  // An error of 0 means that errno was never set, as after read_bitmap_file() clears it;
  // strerror(0) would give no reason for the failure.
  return error != 0 ? std::strerror(error) : "read error";
}
