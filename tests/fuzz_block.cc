// SPDX-License-Identifier: MIT
// Fuzz target: arbitrary bytes go through the reader and the writer, and the
// text is parsed back and compared with the bytes. The first four bytes pick
// the name index; the rest is the bitmap file, of any length.
#include <stdio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "bitmap.h"
#include "block_check.h"
#include "output.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes,
                                      std::size_t size) {
  if (size < 4) return 0;
  const int index = static_cast<int>((std::uint32_t{bytes[0]} << 24 |
                                      std::uint32_t{bytes[1]} << 16 |
                                      std::uint32_t{bytes[2]} << 8 | bytes[3]) &
                                     0x7fffffff);
  const std::string file(reinterpret_cast<const char*>(bytes) + 4, size - 4);

  // fmemopen wants a buffer even for an empty file.
  static char no_bytes[1];
  FILE* in = fmemopen(file.empty() ? no_bytes : const_cast<char*>(file.data()),
                      file.size(), "r");
  if (in == nullptr) std::abort();
  static Bitmap bitmap;
  read_bitmap(in, bitmap);
  if (std::ferror(in)) std::abort();
  std::fclose(in);

  // The block goes through the output as the program's do, into a file of
  // this process's own.
  static const std::string path =
      "/tmp/vornix-fuzz-" + std::to_string(getpid()) + ".inc";
  Output out;
  if (!begin_output(out, path.c_str())) std::abort();
  write_block(out, index, bitmap);
  flush_blocks(out);
  if (commit_output(out) != OutputResult::kReplaced) std::abort();
  FILE* written = std::fopen(path.c_str(), "rb");
  if (written == nullptr) std::abort();
  std::string text;
  char chunk[1 << 16];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, written)) > 0)
    text.append(chunk, n);
  std::fclose(written);
  std::remove(path.c_str());

  std::string problem = check_block(text, index, file);
  if (!problem.empty()) {
    std::fprintf(stderr, "block for %zu file bytes, index %d: %s\n",
                 file.size(), index, problem.c_str());
    std::abort();
  }
  return 0;
}
