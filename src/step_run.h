// SPDX-License-Identifier: MIT
// A whole run of the build step, as its main() calls it.
#ifndef VORNIX_STEP_RUN_H_
#define VORNIX_STEP_RUN_H_

#include "step_options.h"

// Checks the names, the outputs and the directories of the sources, reads
// every input once and writes the outputs; returns the exit status: 0, or
// 1 when anything was refused or failed, reported on standard error. With
// --check-shadow it checks the directories alone and writes nothing.
int run_step(const StepOptions& options);

#endif  // VORNIX_STEP_RUN_H_
