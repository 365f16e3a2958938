// SPDX-License-Identifier: MIT

#include "step_paths.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Names are UTF-8 on every system (start_program() sees to it on Windows).
fs::path to_path(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string to_text(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::string same_file_key(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(to_path(path), error);
  if (error) return path;
  fs::path resolved = fs::weakly_canonical(absolute, error);
  if (error) return to_text(absolute.lexically_normal());
  return to_text(resolved.lexically_normal());
}

std::string directory_of(const std::string& path) {
  std::error_code error;
  if (fs::is_directory(to_path(path), error)) return path;
  fs::path parent = to_path(path).parent_path();
  return parent.empty() ? std::string(".") : to_text(parent);
}
