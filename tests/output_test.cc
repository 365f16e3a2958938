// SPDX-License-Identifier: MIT
// The output as the build step and the image converter use it: several
// outputs at once committed together, an unchanged file kept as it is, a
// failed begin, a failure before the commit that leaves every file alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "output.h"
#include "temp_dir.h"

namespace {

// Begins `out` for `name` and writes `bytes` into it.
void stage(Output& out, const std::string& name, const std::string& bytes,
           bool keep_unchanged = false) {
  ASSERT_TRUE(
      begin_output(out, name.c_str(), OutputMode::kText, keep_unchanged))
      << name;
  write_output(out, bytes.data(), bytes.size());
  EXPECT_FALSE(output_failed(out));
}

OutputResult write_whole(const std::string& name, const std::string& bytes,
                         bool keep_unchanged) {
  Output out;
  stage(out, name, bytes, keep_unchanged);
  return commit_output(out);
}

struct stat status_of(const std::string& name) {
  struct stat status {};
  EXPECT_EQ(stat(name.c_str(), &status), 0) << name;
  return status;
}

// The names in `dir`, hidden ones included.
std::vector<std::string> listing(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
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

// An output kept when unchanged is compared with the old file as it is
// written, in pieces of any size: the same bytes leave the file as it was,
// one byte that differs anywhere, or a file longer or shorter, replace it
// with exactly the new bytes. The large cases pass the memory the outputs
// may hold for the bytes of an unchanged file, so that the new bytes go to
// the temporary as they come.
TEST(Output, KeepUnchangedComparesAsWrittenInPiecesOfAnySize) {
  std::string large(3 << 20, '\0');
  for (std::size_t i = 0; i < large.size(); ++i)
    large[i] = static_cast<char>(i * 2654435761u >> 24);
  std::string last_differs = large;
  last_differs.back() = static_cast<char>(last_differs.back() ^ 1);
  std::string first_differs = large;
  first_differs.front() = static_cast<char>(first_differs.front() ^ 0x80);
  const std::string huge(std::size_t{65} << 20, 'x');
  std::string huge_last = huge;
  huge_last.back() = 'y';
  struct Case {
    const char* what;
    const std::string& old_bytes;
    std::string new_bytes;
    std::size_t piece;  // the bytes of each write
    OutputResult result;
    // The first write's bytes last until the commit (write_output_lasting).
    bool lasting = false;
  } cases[] = {
      {"the same in one write", large, large, large.size(),
       OutputResult::kUnchanged},
      {"the same a byte at a time", last_differs.substr(0, 70000),
       last_differs.substr(0, 70000), 1, OutputResult::kUnchanged},
      {"the same across the reads of the old file", large, large, 65537,
       OutputResult::kUnchanged},
      {"only the last byte differs", large, last_differs, 4096,
       OutputResult::kReplaced},
      {"only the first byte differs", large, first_differs, 100000,
       OutputResult::kReplaced},
      {"the old file is longer", large, large.substr(0, large.size() - 1), 8192,
       OutputResult::kReplaced},
      {"the old file is shorter", last_differs.substr(0, 70000),
       last_differs.substr(0, 70001), 7, OutputResult::kReplaced},
      {"both empty", huge.substr(0, 0), "", 1, OutputResult::kUnchanged},
      {"the old file empty", huge.substr(0, 0), "x", 1,
       OutputResult::kReplaced},
      {"beyond the memory, the same", huge, huge, 1 << 20,
       OutputResult::kUnchanged},
      {"beyond the memory, the last byte differs", huge, huge_last, 1 << 20,
       OutputResult::kReplaced},
      {"lasting bytes, the same", large, large, large.size(),
       OutputResult::kUnchanged, true},
      {"lasting bytes, then more, the last byte differs", large, last_differs,
       1 << 20, OutputResult::kReplaced, true},
      {"lasting bytes beyond the memory, then more, the same", huge, huge,
       std::size_t{64} << 20, OutputResult::kUnchanged, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string name = (dir / "bitmap.inc").string();
    write_file(name, c.old_bytes);
    struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), old_times, 0), 0);
    const struct stat before = status_of(name);
    Output out;
    ASSERT_TRUE(begin_output(out, name.c_str(), OutputMode::kBinary, true));
    for (std::size_t at = 0; at < c.new_bytes.size(); at += c.piece) {
      const std::size_t size = std::min(c.piece, c.new_bytes.size() - at);
      if (c.lasting && at == 0) {
        write_output_lasting(out, c.new_bytes.data(), size);
      } else {
        write_output(out, c.new_bytes.data() + at, size);
      }
    }
    EXPECT_EQ(commit_output(out), c.result) << c.what;
    EXPECT_TRUE(read_file(name) == c.new_bytes) << c.what;
    const struct stat after = status_of(name);
    if (c.result == OutputResult::kUnchanged) {
      EXPECT_EQ(after.st_ino, before.st_ino) << c.what;
      EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << c.what;
    } else {
      EXPECT_NE(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << c.what;
    }
    EXPECT_EQ(listing(dir), std::vector<std::string>{"bitmap.inc"}) << c.what;
  }
}

TEST(Output, ABeginThatFailsChangesNothing) {
  TempDir dir;
  const std::string name = (dir / "bitmap.inc").string();
  ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
  Output out;
  EXPECT_FALSE(begin_output(out, name.c_str()));
  EXPECT_EQ(commit_output(out), OutputResult::kFailed);
  struct stat status = status_of(name);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_FALSE(
      begin_output(out, (dir / "no-such-dir" / "bitmap.inc").string().c_str()));
  EXPECT_EQ(errno, ENOENT);
}

TEST(Output, OutputsCommittedTogetherAreAllReplacedOrKeptInTheirOrder) {
  TempDir dir;
  const std::string inc = (dir / "bitmap.inc").string();
  const std::string header = (dir / "bitmap_names.h").string();
  const std::string fresh = (dir / "piece0.c").string();
  write_file(inc, "old inc\n");
  write_file(header, "same header\n");
  const struct stat header_before = status_of(header);
  Output outputs[3];
  stage(outputs[0], inc, "new inc\n", true);
  stage(outputs[1], fresh, "new piece\n", true);
  stage(outputs[2], header, "same header\n", true);
  // Nothing is in place before the commit.
  EXPECT_EQ(read_file(inc), "old inc\n");
  EXPECT_FALSE(std::filesystem::exists(fresh));
  EXPECT_EQ(commit_outputs(outputs, 3), std::size_t{3});
  EXPECT_EQ(outputs[0].result, OutputResult::kReplaced);
  EXPECT_EQ(outputs[1].result, OutputResult::kReplaced);
  EXPECT_EQ(outputs[2].result, OutputResult::kUnchanged);
  EXPECT_EQ(read_file(inc), "new inc\n");
  EXPECT_EQ(read_file(fresh), "new piece\n");
  EXPECT_EQ(status_of(header).st_ino, header_before.st_ino);
  EXPECT_EQ(listing(dir), (std::vector<std::string>{
                              "bitmap.inc", "bitmap_names.h", "piece0.c"}));
}

TEST(Output, OneOutputThatCannotBeCompletedLeavesEveryFileAsItWas) {
  TempDir dir;
  const std::string inc = (dir / "bitmap.inc").string();
  const std::string fresh = (dir / "piece0.c").string();
  write_file(inc, "old inc\n");
  Output outputs[3];
  stage(outputs[0], inc, "new inc\n");
  stage(outputs[1], fresh, "new piece\n");
  // A device that takes no byte: the write fails.
  ASSERT_TRUE(begin_output(outputs[2], "/dev/full"));
  write_output(outputs[2], "x", 1);
  EXPECT_TRUE(output_failed(outputs[2]));
  EXPECT_EQ(commit_outputs(outputs, 3), std::size_t{2});
  EXPECT_EQ(errno, ENOSPC);
  for (const Output& out : outputs) {
    EXPECT_EQ(out.result, OutputResult::kFailed);
    EXPECT_EQ(out.file, nullptr);
  }
  EXPECT_EQ(read_file(inc), "old inc\n");
  EXPECT_EQ(listing(dir), std::vector<std::string>{"bitmap.inc"});
}

TEST(Output, ARolledBackOutputLeavesNoTrace) {
  TempDir dir;
  const std::string inc = (dir / "bitmap.inc").string();
  const std::string fresh = (dir / "new.inc").string();
  write_file(inc, "old inc\n");
  Output outputs[2];
  stage(outputs[0], inc, "new inc\n");
  stage(outputs[1], fresh, "new\n");
  rollback_output(outputs[0]);
  rollback_output(outputs[1]);
  EXPECT_EQ(read_file(inc), "old inc\n");
  EXPECT_EQ(listing(dir), std::vector<std::string>{"bitmap.inc"});
}

}  // namespace
