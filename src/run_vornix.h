// SPDX-License-Identifier: MIT
// The whole program, as main() calls it.
#ifndef VORNIX_RUN_VORNIX_H_
#define VORNIX_RUN_VORNIX_H_

// Converts the files named by argv[1] .. argv[argc - 1] into "bitmap.inc"
// in the current directory and returns the exit status (exit_status.h).
// Standard output is closed on the way, unless the usage text is all there
// is to print.
int run_vornix(int argc, char* argv[]);

#endif  // VORNIX_RUN_VORNIX_H_
