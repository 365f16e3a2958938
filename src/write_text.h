// SPDX-License-Identifier: MIT
// Writing text to a stream through interruptions by signals.
#ifndef VORNIX_WRITE_TEXT_H_
#define VORNIX_WRITE_TEXT_H_

#include <cstddef>
#include <cstdio>

// Writes all `size` bytes of `text` to `out`, going on after an interruption
// by a signal. Reports nothing: a failed write leaves the stream's error
// indicator set, and nothing more is written to a stream that has it set.
void write_text(std::FILE* out, const char* text, std::size_t size);

#endif  // VORNIX_WRITE_TEXT_H_
