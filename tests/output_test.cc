// SPDX-License-Identifier: MIT
// The output as the build step and the image converter use it: several
// outputs in a row, an unchanged file kept as it is, a failed begin.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "output.h"
#include "temp_dir.h"

namespace {

OutputResult write_whole(const std::string& name, const std::string& bytes,
                         bool keep_unchanged) {
  EXPECT_TRUE(begin_output(name.c_str()));
  write_output(bytes.data(), bytes.size());
  EXPECT_FALSE(output_failed());
  return finish_output(keep_unchanged);
}

struct stat status_of(const std::string& name) {
  struct stat status {};
  EXPECT_EQ(stat(name.c_str(), &status), 0) << name;
  return status;
}

TEST(Output, SeveralOutputsInARowEachGetTheirBytes) {
  TempDir dir;
  const std::string first = (dir / "bitmap.inc").string();
  const std::string second = (dir / "bitmap_names.h").string();
  EXPECT_EQ(write_whole(first, "first\n", false), OutputResult::kReplaced);
  EXPECT_EQ(write_whole(second, "second\n", true), OutputResult::kReplaced);
  EXPECT_EQ(read_file(first), "first\n");
  EXPECT_EQ(read_file(second), "second\n");
}

TEST(Output, KeepUnchangedLeavesTheSameBytesAloneAndReplacesOthers) {
  TempDir dir;
  const std::string name = (dir / "bitmap_names.h").string();
  write_file(name, "same\n");
  struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), old_times, 0), 0);
  const struct stat before = status_of(name);

  EXPECT_EQ(write_whole(name, "same\n", true), OutputResult::kUnchanged);
  const struct stat kept = status_of(name);
  EXPECT_EQ(kept.st_ino, before.st_ino);
  EXPECT_EQ(kept.st_mtim.tv_sec, before.st_mtim.tv_sec);

  // A file that only starts with the same bytes, or is longer, is replaced.
  EXPECT_EQ(write_whole(name, "same\nand more\n", true),
            OutputResult::kReplaced);
  EXPECT_EQ(read_file(name), "same\nand more\n");
  EXPECT_EQ(write_whole(name, "same\n", true), OutputResult::kReplaced);
  EXPECT_EQ(read_file(name), "same\n");
  // Without keep_unchanged the same bytes are written anew.
  EXPECT_EQ(write_whole(name, "same\n", false), OutputResult::kReplaced);
  EXPECT_NE(status_of(name).st_mtim.tv_sec, before.st_mtim.tv_sec);
}

TEST(Output, ABeginThatFailsChangesNothing) {
  TempDir dir;
  const std::string name = (dir / "bitmap.inc").string();
  ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
  EXPECT_FALSE(begin_output(name.c_str()));
  EXPECT_EQ(finish_output(false), OutputResult::kFailed);
  struct stat status = status_of(name);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_FALSE(
      begin_output((dir / "no-such-dir" / "bitmap.inc").string().c_str()));
}

}  // namespace
