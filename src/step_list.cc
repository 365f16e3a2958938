// SPDX-License-Identifier: MIT

#include "step_list.h"

#include <cerrno>
#include <cstdio>

#include "platform.h"
#include "step_report.h"

bool read_lines(const std::string& name, std::vector<std::string>& lines,
                std::vector<std::size_t>* numbers) {
  std::FILE* in = open_file(name.c_str(), "rb");
  if (in == nullptr) {
    step_error(name + ": cannot open the list: " + error_reason(errno));
    return false;
  }
  std::string line;
  std::size_t number = 0;
  const auto take = [&] {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) {
      lines.push_back(line);
      if (numbers != nullptr) numbers->push_back(number);
    }
    line.clear();
  };
  int c;
  errno = 0;
  while ((c = std::getc(in)) != EOF) {
    if (c == '\n') {
      take();
    } else {
      line += static_cast<char>(c);
    }
  }
  bool read = std::ferror(in) == 0;
  int error = errno;
  std::fclose(in);
  take();
  if (!read)
    step_error(name + ": cannot read the list: " + error_reason(error));
  return read;
}
