// SPDX-License-Identifier: MIT
// The program's entry called directly, for what no process start can give.
// Every run of the built program is a case of tests/end_to_end.py.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bitmap.h"
#include "run_vornix.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(Driver, EmptyArgumentVectorPrintsUsage) {
  // The kernel supplies a program name to every exec, so an argument count
  // of 0 is only reachable by calling the program's entry directly.
  TempDir dir;
  fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  char* argv[] = {nullptr};
  testing::internal::CaptureStdout();
  int status = run_vornix(0, argv);
  std::string out = testing::internal::GetCapturedStdout();
  fs::current_path(previous);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out,
            "USAGE:\n"
            "  vornix { file1.bin file2.bin ... fileN.bin }\n"
            "\n");
  EXPECT_FALSE(fs::exists(dir / "bitmap.inc"));
}

}  // namespace
