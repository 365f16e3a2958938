// SPDX-License-Identifier: MIT
// Compiles the include file that the program wrote, as C and as C++, into a
// program that checks every definition and every array against the files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "run_program.h"
#include "temp_dir.h"

namespace {

constexpr char kCheckerHead[] = R"(typedef unsigned char BYTE;
#include "bitmap.inc"
#include <stdio.h>
#include <string.h>

struct entry {
  long width, height, size;
  const BYTE *data;
  unsigned long length;
};

static const struct entry entries[] = {
)";

constexpr char kCheckerTail[] = R"(};

int main(int argc, char **argv) {
  static unsigned char file[16 + 32768];
  int failures = 0;
  int i;
  if (argc - 1 != (int)(sizeof entries / sizeof entries[0])) return 2;
  for (i = 0; i < argc - 1; ++i) {
    const struct entry *e = &entries[i];
    FILE *in = fopen(argv[i + 1], "rb");
    size_t got;
    long size;
    memset(file, 0, sizeof file);
    if (in == NULL) return 3;
    got = fread(file, 1, sizeof file, in);
    fclose(in);
    size = got > 16 ? (long)got - 16 : 0;
    if (e->width != file[0] * 256 + file[1] ||
        e->height != file[2] * 256 + file[3] || e->size != size ||
        e->length != (unsigned long)size ||
        (size > 0 && memcmp(e->data, file + 16, (size_t)size) != 0)) {
      printf("bitmap %d differs from %s\n", i, argv[i + 1]);
      ++failures;
    }
  }
  return failures != 0;
}
)";

std::string checker_source(int count) {
  std::string source = kCheckerHead;
  for (int i = 0; i < count; ++i) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "  { bitmap%02xWidth, bitmap%02xHeight, bitmap%02xSize, "
                  "bitmap%02x, sizeof bitmap%02x },\n",
                  i, i, i, i, i);
    source += line;
  }
  return source + kCheckerTail;
}

// The cross-compiling emulator, or empty for a native build.
constexpr const char* kEmulator = VORNIX_EMULATOR;

std::string shell_quoted(const std::string& text) { return "'" + text + "'"; }

class RoundTripTest : public testing::TestWithParam<const char*> {};

TEST_P(RoundTripTest, CompiledArraysMatchTheInputFiles) {
  TempDir dir;
  // Sizes around the header length, the line length and the data limit;
  // random contents, so header bytes at and above 0x80 turn up too.
  const std::vector<std::size_t> sizes = {
      16, 0, 3, 17, 23, 24, 25, 1000, 16 + 32767, 16 + 32768, 40000, 17, 300};
  std::mt19937 random(20261222);
  std::vector<std::string> names;
  for (std::size_t size : sizes) {
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
    names.push_back("bitmap" + std::to_string(names.size()) + ".bin");
    write_file(dir / names.back(), bytes);
  }
  RunResult result = run_vornix_binary(dir.path(), names);
  ASSERT_EQ(result.status, 0) << result.out;

  const bool as_c = std::string(GetParam()) == "C";
  std::string source = (dir / (as_c ? "check.c" : "check.cc")).string();
  std::string program = (dir / "check").string();
  write_file(source, checker_source(static_cast<int>(names.size())));
  std::string compile =
      std::string(as_c ? VORNIX_C_COMPILER : VORNIX_CXX_COMPILER) + " -Wall " +
      VORNIX_LINK_FLAGS + " -o " + shell_quoted(program) + " " +
      shell_quoted(source);
  ASSERT_EQ(std::system(compile.c_str()), 0) << compile;

  // A cross-built checker runs under the emulator, as the program did.
  const std::string emulator = kEmulator;
  std::string check = "cd " + shell_quoted(dir.path().string()) + " && " +
                      (emulator.empty() ? "" : shell_quoted(emulator) + " ") +
                      shell_quoted(program);
  for (const std::string& name : names) check += " " + name;
  EXPECT_EQ(std::system(check.c_str()), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, RoundTripTest, testing::Values("C", "CXX"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
