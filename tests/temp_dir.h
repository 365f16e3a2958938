// SPDX-License-Identifier: MIT
// A fresh directory for one test, removed with everything in it afterwards,
// and small helpers for the files in it.
#ifndef VORNIX_TESTS_TEMP_DIR_H_
#define VORNIX_TESTS_TEMP_DIR_H_

#include <filesystem>
#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const {
    return path_ / name;
  }

 private:
  std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, const std::string& bytes);
// The whole file, or "<missing>" when it cannot be opened.
std::string read_file(const std::filesystem::path& path);

#endif  // VORNIX_TESTS_TEMP_DIR_H_
