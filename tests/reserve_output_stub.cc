// SPDX-License-Identifier: MIT
// The writer tells the platform layer how far its output will grow. Test
// binaries that are built without that layer get this no-op; it is weak, so
// the real definition wins wherever it is linked in.
#include "platform.h"

__attribute__((weak)) void reserve_output(std::FILE* /*out*/,
                                          long long /*size*/) {}
