// SPDX-License-Identifier: MIT
// The rule every output follows, whatever the platform: once a write has
// failed, nothing more is written, so that no text lands after a gap, and
// the output can only be dropped. A commit readies every output before it
// puts the first in place.
#include "output.h"

#include <cerrno>

#include "platform.h"

namespace {

void end_output(Output& out) {
  close_output_file(out.file);
  out.file = nullptr;
}

}  // namespace

bool begin_output(Output& out, const char* name, OutputMode mode,
                  bool keep_unchanged) {
  if (out.file != nullptr) end_output(out);
  out.failed = false;
  out.error = 0;
  out.keep_unchanged = keep_unchanged;
  out.result = OutputResult::kFailed;
  out.file = open_output_file(name, mode, keep_unchanged);
  return out.file != nullptr;
}

namespace {

void write_some(Output& out, const char* bytes, std::size_t size,
                bool lasting) {
  if (out.file == nullptr || out.failed || size == 0) return;
  if (!write_output_file(*out.file, bytes, size, lasting)) {
    out.failed = true;
    out.error = errno;
  }
}

}  // namespace

void write_output(Output& out, const char* bytes, std::size_t size) {
  write_some(out, bytes, size, false);
}

void write_output_lasting(Output& out, const char* bytes, std::size_t size) {
  write_some(out, bytes, size, true);
}

bool output_failed(const Output& out) { return out.failed; }

std::size_t commit_outputs(Output* outputs, std::size_t count) {
  std::size_t failure = count;
  int error = 0;
  for (std::size_t i = 0; i < count; ++i) {
    Output& out = outputs[i];
    out.result = OutputResult::kFailed;
    if (failure != count) continue;
    if (out.file == nullptr || out.failed) {
      failure = i;
      error = out.file == nullptr ? EBADF : out.error;
      continue;
    }
    out.result = ready_output_file(*out.file, out.keep_unchanged);
    if (out.result == OutputResult::kFailed) {
      failure = i;
      error = errno;
    }
  }
  if (failure != count) {
    for (std::size_t i = 0; i < count; ++i) {
      outputs[i].result = OutputResult::kFailed;
      end_output(outputs[i]);
    }
    errno = error;
    return failure;
  }

  // Every output is complete: in place they go, with nothing to end the
  // process between two of them. A failure here (the system refusing what
  // it allowed a moment ago) stops the commit; the outputs after it stay
  // as they were.
  hold_ending_signals();
  for (std::size_t i = 0; i < count; ++i) {
    Output& out = outputs[i];
    if (failure == count && out.result == OutputResult::kReplaced &&
        !place_output_file(*out.file)) {
      failure = i;
      error = errno;
    }
    if (failure <= i) out.result = OutputResult::kFailed;
    end_output(out);
  }
  release_ending_signals();
  if (failure != count) errno = error;
  return failure;
}

OutputResult commit_output(Output& out) {
  commit_outputs(&out, 1);
  return out.result;
}

void rollback_output(Output& out) {
  if (out.file != nullptr) end_output(out);
  out.failed = false;
  out.result = OutputResult::kFailed;
}
