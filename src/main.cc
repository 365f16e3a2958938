// SPDX-License-Identifier: MIT

#include "bitmap.h"

int main(int argc, char* argv[]) { return run_vornix(argc, argv); }
