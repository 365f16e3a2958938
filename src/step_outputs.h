// SPDX-License-Identifier: MIT
// The outputs of a run of the build step, staged as they are written and
// committed together at the end in the order staged: the bitmaps' include
// files first, the headers that describe them after, the stamp last. Until
// the commit every file keeps its previous content; none is replaced
// unless all are complete.
#ifndef VORNIX_STEP_OUTPUTS_H_
#define VORNIX_STEP_OUTPUTS_H_

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "output.h"
#include "step_read.h"

struct Staged {
  std::vector<Output> outputs;
  std::vector<std::string> names;
  // The texts of the outputs staged whole, kept where they are until the
  // commit, which may compare them with the old files then.
  std::deque<std::string> texts;
};

// Stages `inc`: the blocks of the bitmaps `first` .. `first + count - 1` of
// `data`, as vornix writes them. Reports, naming the file, when it cannot
// be begun.
bool stage_inc(Staged& staged, const StepData& data, std::size_t first,
               std::size_t count, const std::string& inc);

// Stages the file `name` with `text`.
bool stage_file(Staged& staged, std::string text, const std::string& name);

// Stages the file `name` with the `size` bytes at `bytes`, which stay where
// they are until the commit.
bool stage_bytes(Staged& staged, const unsigned char* bytes, std::size_t size,
                 const std::string& name);

// Stages the stamp: the file `name`, empty and with the current time, for a
// build tool that sees by it that the step has run.
bool stage_stamp(Staged& staged, const std::string& name);

// Serialises runs into one directory, so that two of them at once never
// leave the outputs of one with those of the other: the lock file in `dir`
// is taken before the first output is begun and held until the run ends.
// A directory that takes no lock file takes no new output either.
bool lock_directory(const std::string& dir);

// Puts every staged output in place, or reports the one that failed and
// leaves every file as it was.
bool commit(Staged& staged);
void roll_back(Staged& staged);

#endif  // VORNIX_STEP_OUTPUTS_H_
