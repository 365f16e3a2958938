// SPDX-License-Identifier: MIT

#include "step_outputs.h"

#include <cerrno>
#include <utility>

#include "bitmap.h"
#include "platform.h"
#include "step_report.h"

namespace {

// The lock file of an output directory.
constexpr char kLockName[] = ".vornix-bitmaps.lock";

void print_not_written(const std::string& name, int error) {
  step_error(name + ": cannot be written: " + error_reason(error));
}

// Starts the output for `name` in `staged`; reports, naming the file, when
// it cannot be made. `keep_unchanged`: a file that would not change keeps
// its time stamp, so that the build tool rebuilds nothing after it.
Output* stage(Staged& staged, const std::string& name,
              bool keep_unchanged = true) {
  Output out;
  if (!begin_output(out, name.c_str(), OutputMode::kText, keep_unchanged)) {
    print_not_written(name, errno);
    return nullptr;
  }
  // Outputs and names grow in step, so the index that commit() gets for a failed output also finds
  // its name.
  staged.outputs.push_back(out);
  staged.names.push_back(name);
  // The pointer holds only until the next push_back, which may move the elements; callers finish
  // with it before they stage another file.
  return &staged.outputs.back();
}

void print_waiting(const char* lock) {
  step_error(std::string("waiting for ") + lock +
             ": another run is writing into this directory");
}

}  // namespace

bool stage_inc(Staged& staged, const StepData& data, std::size_t first,
               std::size_t count, const std::string& inc) {
  // One record serves every block: load_bitmap() sets the sides, the size and that many data
  // bytes, and leaves what lies beyond from an earlier bitmap.
  static Bitmap bitmap;
  Output* out = stage(staged, inc);
  if (out == nullptr) return false;
  for (std::size_t i = 0; i < count; ++i) {
    load_bitmap(data, first + i, bitmap);
    // The index counts within this file, not within `data`: with `first` 8 and `count` 4, bitmaps
    // 8 to 11 are written as 0 to 3.
    write_block(*out, static_cast<int>(i), bitmap);
  }
  flush_blocks(*out);
  return true;
}

bool stage_file(Staged& staged, std::string text, const std::string& name) {
  // A deque keeps its elements in place as it grows; in a vector, a short string's characters
  // would move with it and leave the output a stale pointer.
  const std::string& kept = staged.texts.emplace_back(std::move(text));
  return stage_bytes(staged,
                     reinterpret_cast<const unsigned char*>(kept.data()),
                     kept.size(), name);
}

bool stage_bytes(Staged& staged, const unsigned char* bytes, std::size_t size,
                 const std::string& name) {
  Output* out = stage(staged, name);
  if (out == nullptr) return false;
  write_output_lasting(*out, reinterpret_cast<const char*>(bytes), size);
  return true;
}

bool stage_stamp(Staged& staged, const std::string& name) {
  return stage(staged, name, false) != nullptr;
}

bool lock_directory(const std::string& dir) {
  const std::string lock = dir + "/" + kLockName;
  if (lock_for_process(lock.c_str(), print_waiting)) return true;
  step_error(lock + ": cannot be locked: " + error_reason(errno) +
             "; the outputs go into " + dir +
             ", which must be a directory that this user may write to");
  return false;
}

void roll_back(Staged& staged) {
  for (Output& out : staged.outputs) rollback_output(out);
  staged.outputs.clear();
  staged.names.clear();
  staged.texts.clear();
}

bool commit(Staged& staged) {
  std::size_t failed =
      commit_outputs(staged.outputs.data(), staged.outputs.size());
  // The result is the index of the output that failed, or their number when none did: of 3 staged,
  // 3 means success and 1 means that names[1] failed.
  bool committed = failed == staged.outputs.size();
  // Both the name and errno are taken here, before the clearing below.
  if (!committed) print_not_written(staged.names[failed], errno);
  staged.outputs.clear();
  staged.names.clear();
  staged.texts.clear();
  return committed;
}
