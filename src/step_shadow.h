// SPDX-License-Identifier: MIT
// A bitmap.inc, bitmap_names.h or bitmap_arrays.h where the target's
// sources find it before the build's own: in a directory of the sources or
// of the include path ahead of the step's output directory.
#ifndef VORNIX_STEP_SHADOW_H_
#define VORNIX_STEP_SHADOW_H_

#include "step_options.h"

// Checks every directory of --no-shadow, and those of each --no-shadow-list
// up to the output directory. Reports each such file, naming it, and
// returns false when there is one or a list cannot be read.
bool check_shadows(const StepOptions& options);

#endif  // VORNIX_STEP_SHADOW_H_
