// SPDX-License-Identifier: MIT
// The memory the decoding library (stb_image) may take, set per image.
#ifndef VORNIX_IMAGE_STB_H_
#define VORNIX_IMAGE_STB_H_

#include <cstddef>

// From now on any single allocation of the library larger than `bytes`
// fails, as if memory had run out, and is noted.
void limit_decoder_memory(std::size_t bytes);

// Whether an allocation was refused since limit_decoder_memory().
bool decoder_memory_exceeded();

#endif  // VORNIX_IMAGE_STB_H_
