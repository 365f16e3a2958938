// SPDX-License-Identifier: MIT
// The build step's messages on standard error, each one line starting
// "vornix-bitmaps: ".
#ifndef VORNIX_STEP_REPORT_H_
#define VORNIX_STEP_REPORT_H_

#include <string>

void step_error(const std::string& text);
// "vornix-bitmaps: FILE: warning: TEXT"
void step_warning(const std::string& file, const std::string& text);
// The system's reason for `error` (errno), "read error" for none.
std::string error_reason(int error);

#endif  // VORNIX_STEP_REPORT_H_
