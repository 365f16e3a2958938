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

std::string same_file_key_in(const std::string& path, DirectoryKeys& dirs) {
  fs::path name = to_path(path);
  std::error_code error;
  // A link, also one to nothing yet, stands for the file it names: the
  // output goes there. A loop of links is left to same_file_key().
  for (int links = 0;; ++links) {
    const fs::path base = name.filename();
    const fs::file_status status = fs::symlink_status(name, error);
    if (links == 40 || base.empty() || base == "." || base == ".." ||
        (error && status.type() != fs::file_type::not_found)) {
      return same_file_key(to_text(name));
    }
    if (!fs::is_symlink(status)) break;
    const fs::path target = fs::read_symlink(name, error);
    if (error) return same_file_key(to_text(name));
    name = target.is_absolute() ? target : name.parent_path() / target;
  }
  const fs::path base = name.filename();
  const std::string dir = to_text(name.parent_path());
  for (const auto& [known, key] : dirs) {
    if (known == dir) return to_text((to_path(key) / base).lexically_normal());
  }
  dirs.emplace_back(dir, same_file_key(dir.empty() ? "." : dir));
  return to_text((to_path(dirs.back().second) / base).lexically_normal());
}

std::string directory_of(const std::string& path) {
  std::error_code error;
  if (fs::is_directory(to_path(path), error)) return path;
  fs::path parent = to_path(path).parent_path();
  return parent.empty() ? std::string(".") : to_text(parent);
}
