// SPDX-License-Identifier: MIT

#include "temp_dir.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

// Makes a directory with a unique name through mkdtemp, aborting the test binary if that fails,
// and deletes the whole tree on destruction; the two helpers move file contents as raw bytes.
TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "vornix-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // With the error_code argument a failed removal is not thrown out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
