// SPDX-License-Identifier: MIT
// The rule every output follows, whatever the platform: once a write has
// failed, nothing more is written, so that no text lands after a gap, and
// the output can only be dropped.
#include "output.h"

#include "platform.h"

namespace {

bool active = false;
bool failed = false;

}  // namespace

bool begin_output(const char* name, OutputMode mode) {
  if (active) drop_output_file();
  failed = false;
  active = open_output_file(name, mode);
  return active;
}

void write_output(const char* bytes, std::size_t size) {
  if (!active || failed || size == 0) return;
  if (!write_output_file(bytes, size)) failed = true;
}

bool output_failed() { return failed; }

OutputResult finish_output(bool keep_unchanged) {
  if (!active) return OutputResult::kFailed;
  active = false;
  if (failed) {
    drop_output_file();
    return OutputResult::kFailed;
  }
  return complete_output_file(keep_unchanged);
}

void cancel_output() {
  if (!active) return;
  active = false;
  drop_output_file();
}
