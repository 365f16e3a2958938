// SPDX-License-Identifier: MIT

#include "step_list.h"

#include <cerrno>
#include <cstdio>

#include "platform.h"
#include "step_report.h"

// Loads a list file whole and cuts it at line feeds, so a last line without one still counts.
// After a read error the lines that did arrive are appended all the same, and the result is false.
bool read_lines(const std::string& name, std::vector<std::string>& lines,
                std::vector<std::size_t>* numbers) {
  std::FILE* in = open_file(name.c_str(), "rb");
  if (in == nullptr) {
    step_error(name + ": cannot open the list: " + error_reason(errno));
    return false;
  }
  // The whole list at once, then cut into lines.
  std::string text;
  static char buffer[1 << 16];
  errno = 0;
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
    text.append(buffer, got);
  bool read = std::ferror(in) == 0;
  // Kept now, since fclose() may change errno before the report.
  int error = errno;
  std::fclose(in);
  std::size_t number = 0;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // Empty lines count too: "a\n\nb" gives the numbers 1 and 3.
    ++number;
    std::size_t length = end - start;
    if (length != 0 && text[end - 1] == '\r') --length;
    if (length != 0) {
      lines.emplace_back(text, start, length);
      if (numbers != nullptr) numbers->push_back(number);
    }
    start = end + 1;
  }
  if (!read)
    step_error(name + ": cannot read the list: " + error_reason(error));
  return read;
}
