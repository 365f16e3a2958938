// SPDX-License-Identifier: MIT
// End-to-end runs of the built binary in a temporary directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bitmap.h"
#include "reference_block.h"
#include "run_program.h"
#include "run_vornix.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Each test places input files in a temporary directory of its own, runs the program there and
// compares the exit status, both output streams and bitmap.inc with what it expects. The expected
// blocks come from reference_block, called with the index each file should get, or are spelled out
// where the exact text is the point. Status 0 stands for a run whose output was written, even if
// inputs were missing, 1 for a run without arguments and 2 for output that could not be written.
constexpr char kUsage[] =
    "USAGE:\n"
    "  vornix { file1.bin file2.bin ... fileN.bin }\n"
    "\n";
constexpr char kNotWritten[] = "ERROR: [bitmap.inc] CANNOT BE WRITTEN\n";

std::string not_found(const std::string& name) {
  return "ERROR: [" + name + "] FILE NOT FOUND\n";
}

// Two small bitmaps: 8x2 with three data bytes, 16x1 with nine.
const std::string kSmall = std::string("\x00\x08\x00\x02", 4) +
                           std::string(12, '\x5a') + "\x81\x42\xff";
// The length of 4 keeps the zero bytes, the first of which would otherwise end the string. Nine
// data bytes are one more than a line of the array holds, so this block has a second line; the
// count comes from the file, as 16x1 pixels would need only two bytes at one bit each.
const std::string kNine = std::string("\x00\x10\x00\x01", 4) +
                          std::string(12, '\0') +
                          "\x01\x02\x03\x04\x05\x06\x07\x08\x09";

// GoogleTest makes a new fixture object for every test, so each one starts with its own directory
// and no test sees another's files.
class CliTest : public testing::Test {
 protected:
  RunResult run(const std::vector<std::string>& args, RunOptions options = {}) {
    return run_vornix_binary(dir_.path(), args, options);
  }
  fs::path at(const std::string& name) const { return dir_ / name; }
  std::string output() const { return read_file(at("bitmap.inc")); }
  // The names of any temporaries a run left in the directory.
  std::string leftovers() const {
    std::string names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      std::string name = entry.path().filename().string();
      // Each name is followed by a space, so an empty result means that no temporary was left.
      if (name.find(".vornix-") != std::string::npos) names += name + " ";
    }
    return names;
  }

  TempDir dir_;
};

TEST_F(CliTest, NoArgumentsPrintsUsageAndCreatesNothing) {
  RunResult result = run({});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, kUsage);
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(fs::exists(at("bitmap.inc")));
}

// The usage case has to be settled before the output is opened, or the old content would be lost.
TEST_F(CliTest, NoArgumentsLeavesAnExistingOutputUntouched) {
  write_file(at("bitmap.inc"), "keep me\n");
  RunResult result = run({});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, kUsage);
  EXPECT_EQ(output(), "keep me\n");
}

TEST_F(CliTest, EmptyArgumentVectorPrintsUsage) {
  // The kernel supplies a program name to every exec, so an argument count
  // of 0 is only reachable by calling the program's entry directly.
  fs::path previous = fs::current_path();
  // This call runs inside the test process, so the working directory is moved to where the test
  // then looks for bitmap.inc. It is put back before the checks.
  fs::current_path(dir_.path());
  char* argv[] = {nullptr};
  testing::internal::CaptureStdout();
  int status = run_vornix(0, argv);
  std::string out = testing::internal::GetCapturedStdout();
  fs::current_path(previous);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, kUsage);
  EXPECT_FALSE(fs::exists(at("bitmap.inc")));
}

TEST_F(CliTest, ConvertsEveryFileInOrderAndPrintsOnlyAnEmptyLine) {
  write_file(at("a.bin"), kSmall);
  write_file(at("b.bin"), kNine);
  write_file(at("bitmap.inc"), "an older run's output, longer than nothing\n");
  // a.bin is given twice and gets a block each time, under indices 0 and 2. The old content of
  // bitmap.inc must be gone, not added to.
  RunResult result = run({"a.bin", "b.bin", "a.bin"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(output(), reference_block(0, kSmall) + reference_block(1, kNine) +
                          reference_block(2, kSmall));
}

TEST_F(CliTest, AMissingFileIsReportedAndKeepsItsIndex) {
  write_file(at("a.bin"), kSmall);
  write_file(at("b.bin"), kNine);
  RunResult result = run({"a.bin", "missing.bin", "b.bin"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, not_found("missing.bin") + "\n");
  EXPECT_EQ(result.err, "");
  // Index 1 belongs to the missing file and is left out, so b.bin keeps index 2, its place among
  // the arguments.
  EXPECT_EQ(output(), reference_block(0, kSmall) + reference_block(2, kNine));
}

// With no block to write, the output is still replaced, so the stale text does not survive.
TEST_F(CliTest, AllFilesMissingLeavesAnEmptyOutput) {
  write_file(at("bitmap.inc"), "stale\n");
  RunResult result = run({"x.bin", "y.bin"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, not_found("x.bin") + not_found("y.bin") + "\n");
  EXPECT_EQ(output(), "");
}

TEST_F(CliTest, FilesWithoutDataGiveEmptyArraysClosedOnTheirOwnLine) {
  write_file(at("empty.bin"), "");
  // The height bytes 80 03 make 32771, which shows that the top bit is not taken as a sign. The
  // 0xff bytes fill the rest of the header and must not show up in the output.
  write_file(at("header.bin"),
             std::string("\x00\x02\x80\x03", 4) + std::string(12, '\xff'));
  RunResult result = run({"empty.bin", "header.bin"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(output(), std::string(kBanner) +
                          "#define bitmap00Width  0\n"
                          "#define bitmap00Height 0\n"
                          "#define bitmap00Size   0\n"
                          "\n"
                          "BYTE bitmap00[0] =\n"
                          "{\n"
                          "};\n"
                          "\n" +
                          kBanner +
                          "#define bitmap01Width  2\n"
                          "#define bitmap01Height 32771\n"
                          "#define bitmap01Size   0\n"
                          "\n"
                          "BYTE bitmap01[0] =\n"
                          "{\n"
                          "};\n"
                          "\n");
}

TEST_F(CliTest, AFileThatOpensButCannotBeReadIsReportedAndKeepsItsIndex) {
  write_file(at("a.bin"), kSmall);
  // A directory can be opened for reading, but reading from it fails, so it is reported like a
  // missing file.
  fs::create_directory(at("folder"));
  // /proc/self/mem opens, and reading its first page fails with EIO.
  RunResult result = run({"folder", "a.bin", "/proc/self/mem", "a.bin"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            not_found("folder") + not_found("/proc/self/mem") + "\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(output(), reference_block(1, kSmall) + reference_block(3, kSmall));
}

TEST_F(CliTest, EveryArgumentIsAPathPrintedBackExactly) {
  // None of these may be taken for an option or a format string, and the last is not valid UTF-8.
  // Each is tried first as a missing file, then as one that exists.
  const std::vector<std::string> names = {
      "-", "-h", "--help", "%s%n%d.bin", "with space.bin", "\xff\xfe\x80.bin"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    RunResult missing = run({name});
    EXPECT_EQ(missing.status, 0);
    EXPECT_EQ(missing.out, not_found(name) + "\n");
    EXPECT_EQ(missing.err, "");
    EXPECT_EQ(output(), "");

    write_file(at(name), kNine);
    RunResult present = run({name});
    EXPECT_EQ(present.status, 0);
    EXPECT_EQ(present.out, "\n");
    EXPECT_EQ(output(), reference_block(0, kNine));
    fs::remove(at(name));
  }
}

TEST_F(CliTest, OutputThatCannotBeCreatedOpensNoInput) {
  // A directory under the output's name makes it impossible to create the file.
  fs::create_directory(at("bitmap.inc"));
  write_file(at("a.bin"), kSmall);
  RunResult result = run({"a.bin", "missing.bin"});
  EXPECT_EQ(result.status, 2);
  // Neither a line for missing.bin nor the final empty line appears, which shows that the run
  // stopped before it came to its inputs.
  EXPECT_EQ(result.out, kNotWritten);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(fs::is_directory(at("bitmap.inc")));
  EXPECT_TRUE(fs::is_empty(at("bitmap.inc")));
}

TEST_F(CliTest, OutputOnAFullDiskIsReported) {
  // /dev/full can be opened, but every write to it fails for lack of space.
  fs::create_symlink("/dev/full", at("bitmap.inc"));
  write_file(at("a.bin"), kSmall);
  RunResult result = run({"a.bin", "missing.bin", "a.bin"});
  EXPECT_EQ(result.status, 2);
  // The failure is reported last, after the missing file and the empty line, so the remaining
  // inputs are still gone through.
  EXPECT_EQ(result.out, not_found("missing.bin") + "\n" + kNotWritten);
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(fs::is_symlink(at("bitmap.inc")));
  EXPECT_EQ(fs::read_symlink(at("bitmap.inc")), "/dev/full");
}

// A full 32 KiB bitmap gives a block of about 209 KB, past this limit.
constexpr long kSmallFileLimit = 100000;
// Width and height are both 0x0100, or 256. One fill makes the other twelve header bytes and the
// data, which is exactly as long as the limit allows.
const std::string kFull =
    std::string("\x01\x00\x01\x00", 4) + std::string(12 + kDataLimit, '\x7e');

TEST_F(CliTest, OutputToADeviceIsWrittenInPlace) {
  // Six full blocks pass the writer's first 1 MiB piece, so the output is
  // sent in several writes; a device takes them and stays what it was.
  fs::create_symlink("/dev/null", at("bitmap.inc"));
  write_file(at("full.bin"), kFull);
  RunResult result = run(
      {"full.bin", "full.bin", "full.bin", "full.bin", "full.bin", "full.bin"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "\n");
  EXPECT_EQ(result.err, "");
  // The link must still be there: replacing the output by renaming a finished file over it would
  // have left a regular file.
  EXPECT_EQ(fs::read_symlink(at("bitmap.inc")), "/dev/null");
  EXPECT_EQ(leftovers(), "");
}

TEST_F(CliTest, AFailedWriteKeepsThePreviousOutput) {
  write_file(at("small.bin"), kSmall);
  write_file(at("full.bin"), kFull);
  write_file(at("bitmap.inc"), "an older run's output\n");
  RunOptions options;
  // The small blocks would fit within the limit, but the block of full.bin does not, so the output
  // cannot be completed.
  options.file_size_limit = kSmallFileLimit;
  RunResult result =
      run({"small.bin", "full.bin", "missing.bin", "small.bin"}, options);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, not_found("missing.bin") + "\n" + kNotWritten);
  EXPECT_EQ(result.err, "");
  // The old text must be whole, not cut short or mixed with new blocks, and the unfinished
  // temporary must be gone.
  EXPECT_EQ(output(), "an older run's output\n");
  EXPECT_EQ(leftovers(), "");
}

TEST_F(CliTest, AFailedWriteWithNoPreviousOutputLeavesNone) {
  write_file(at("full.bin"), kFull);
  RunOptions options;
  options.file_size_limit = kSmallFileLimit;
  RunResult result = run({"full.bin"}, options);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, std::string("\n") + kNotWritten);
  // symlink_status does not follow links, so even a dangling link under this name would fail the
  // check.
  EXPECT_FALSE(fs::exists(fs::symlink_status(at("bitmap.inc"))));
  EXPECT_EQ(leftovers(), "");
}

TEST_F(CliTest, AnOutputWithinTheFileSizeLimitIsKept) {
  // The same limit, with output that fits: nothing is lost, nothing removed.
  write_file(at("small.bin"), kSmall);
  RunOptions options;
  options.file_size_limit = kSmallFileLimit;
  RunResult result = run({"small.bin", "missing.bin"}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, not_found("missing.bin") + "\n");
  EXPECT_EQ(output(), reference_block(0, kSmall));
}

TEST_F(CliTest, ArgumentsPastSixteenBitsAreAllConverted) {
  // 70,000 arguments: positions run past 0xffff and indices past 0xffff too.
  write_file(at("a"), kSmall);
  // The last index, 69999, is 1116f in hexadecimal, so the names grow from two digits to five
  // within one run.
  std::vector<std::string> args(70000, "a");
  RunResult result = run(args);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "\n");
  EXPECT_EQ(result.err, "");
  std::string expected;
  for (int index = 0; index < 70000; ++index)
    expected += reference_block(index, kSmall);
  std::string text = output();
  // Comparing inside EXPECT_TRUE keeps a failure from printing both texts, which are millions of
  // bytes long; the two sizes are shown instead.
  EXPECT_TRUE(text == expected)
      << "output of " << text.size() << " bytes differs from the expected "
      << expected.size();
  // These two names are written out by hand, so they hold independently of reference_block: index
  // 256 is the first with three digits, and 1116f is the last of all.
  EXPECT_NE(text.find("#define bitmap100Width  8\n"), std::string::npos);
  EXPECT_NE(text.find("BYTE bitmap1116f[3] =\n"), std::string::npos);
}

}  // namespace
