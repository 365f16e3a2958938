// SPDX-License-Identifier: MIT

#include "platform.h"
#include "run_vornix.h"

// Readies the process first, as start_program() may replace argv before run_vornix() gets it.
int main(int argc, char* argv[]) {
  start_program(argc, argv);
  return run_vornix(argc, argv);
}
