// SPDX-License-Identifier: MIT
// The file being written: one output at a time, begun, written and finished
// in that order, and several in a row in one process. A named file is
// replaced only once its new content is complete; until then it keeps its
// previous content, also when the run fails or a signal ends it.
#ifndef VORNIX_OUTPUT_H_
#define VORNIX_OUTPUT_H_

#include <cstddef>

// How finish_output() ended.
enum class OutputResult { kReplaced, kUnchanged, kFailed };

// Text (bitmap.inc, whose lines end in CRLF on Windows) or bytes as they
// are (a bitmap file).
enum class OutputMode { kText, kBinary };

// Starts the output that will take the place of the file `name` once
// complete. Returns false when nothing could be opened; `name` is unchanged
// then.
bool begin_output(const char* name, OutputMode mode = OutputMode::kText);

// Appends `size` bytes. After a failed write nothing more is written, and
// output_failed() says so.
void write_output(const char* bytes, std::size_t size);
bool output_failed();

// Completes the output and puts it in place of `name`. With
// `keep_unchanged` true, a `name` that already holds exactly these bytes is
// left as it is, time stamp included (compare, then drop the new copy; never
// copy over), and kUnchanged is returned. vornix itself passes false (it
// replaces on every run).
OutputResult finish_output(bool keep_unchanged);

// Drops the output; `name` stays as it was.
void cancel_output();

#endif  // VORNIX_OUTPUT_H_
