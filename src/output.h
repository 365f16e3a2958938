// SPDX-License-Identifier: MIT
// Files being replaced, one Output per file, owned by the caller: begun,
// written, then committed (alone or with others) or rolled back. A named
// file is replaced only once its new content is complete; until then it
// keeps its previous content, also when the run fails or a signal ends it.
// A program that replaces several files holds several outputs and commits
// them together: none is put in place unless every one is complete.
#ifndef VORNIX_OUTPUT_H_
#define VORNIX_OUTPUT_H_

#include <cstddef>

// What the commit did with an output.
enum class OutputResult { kReplaced, kUnchanged, kFailed };

// Text (bitmap.inc, whose lines end in CRLF on Windows) or bytes as they
// are (a bitmap file).
enum class OutputMode { kText, kBinary };

// The system's side of one output (platform.h).
struct OutputFile;

// One file being replaced. Default-initialised it is no output;
// begin_output() starts one. A copy stands for the same file: use one of
// them only.
struct Output {
  OutputFile* file = nullptr;
  // A write failed: nothing more is written and the commit fails.
  bool failed = false;
  // The errno of the failed write.
  int error = 0;
  // Left as it is when it already holds exactly the new bytes.
  bool keep_unchanged = false;
  // Set by the commit; kFailed before it.
  OutputResult result = OutputResult::kFailed;
};

// Starts `out` as the output that will take the place of the file `name`
// once committed. With `keep_unchanged`, a `name` that already holds exactly
// the new bytes is left as it is, time stamp included (compared, then the
// new copy dropped; never copied over). Returns false, with errno set, when
// nothing could be opened; `name` is unchanged then and `out` is no output.
bool begin_output(Output& out, const char* name,
                  OutputMode mode = OutputMode::kText,
                  bool keep_unchanged = false);

// Appends `size` bytes. After a failed write nothing more is written, and
// output_failed() says so.
void write_output(Output& out, const char* bytes, std::size_t size);
// write_output() of bytes that stay as they are, where they are, until `out`
// is committed or rolled back: the output may keep a pointer to them
// instead of a copy.
void write_output_lasting(Output& out, const char* bytes, std::size_t size);
bool output_failed(const Output& out);

// Completes every output of `outputs`, then puts each in place in the order
// given, with the signals that end the process held back until the last:
// a signal that arrives meanwhile takes effect after the commit. When any
// output cannot be completed, none is put in place and every named file
// keeps its previous content. A failure while they are put in place (the
// system refusing what it allowed a moment before) stops there: those
// before it are in place, the others not. Each output's `result` tells what
// became of it. Returns `count` when none failed, else the index of the first
// that failed, with errno set. Every output is ended afterwards, whatever the
// outcome.
std::size_t commit_outputs(Output* outputs, std::size_t count);

// Commits `out` alone and returns its result.
OutputResult commit_output(Output& out);

// Drops the output; its file stays as it was. Rolling back no output does
// nothing.
void rollback_output(Output& out);

#endif  // VORNIX_OUTPUT_H_
