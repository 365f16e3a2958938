// SPDX-License-Identifier: MIT

#include "preview.h"

#include <cctype>
#include <vector>

#include "layout_read.h"
#include "output.h"

// Names the PNG previews of bitmaps and writes them. write_preview() decodes the laid-out bytes to
// RGBA, paints them as RGB enlarged by a whole factor, encodes the PNG in memory and then hands it
// to the output functions.
std::string preview_file_name(const std::string& name, int width, int height,
                              int number, Layout layout) {
  std::string file = name;
  // A name that is just ".png" stays whole, as nothing would be left of it.
  if (file.size() > 4 && file[file.size() - 4] == '.') {
    std::string ending;
    for (std::size_t i = file.size() - 3; i < file.size(); ++i) {
      ending +=
          static_cast<char>(std::tolower(static_cast<unsigned char>(file[i])));
    }
    if (ending == "png") file.resize(file.size() - 4);
  }
  if (number >= 0) {
    file += '-';
    file += std::to_string(number);
  }
  file += '-';
  file += layout_name(layout);
  file += '-';
  file += std::to_string(width);
  file += 'x';
  file += std::to_string(height);
  file += ".png";
  return file;
}

bool write_preview(const char* name, const unsigned char* data, int width,
                   int height, Layout layout) {
  const int scale = preview_scale(width, height);
  std::vector<unsigned char> rgba(static_cast<std::size_t>(width) *
                                  static_cast<std::size_t>(height) * 4);
  // Three bytes for each enlarged pixel: 10 x 4 pixels at scale 3 take 160 / 4 * 3 * 9 = 1080.
  std::vector<unsigned char> rgb(rgba.size() / 4 * 3 *
                                 static_cast<std::size_t>(scale * scale));
  read_layout(layout, data, width, height, rgba.data());
  paint_preview(rgba.data(), width, height, rgb.data());
  std::string png;
  // Encoding comes before the output is begun, so a failure here leaves the file untouched.
  if (!encode_png(rgb.data(), width * scale, height * scale, png)) return false;
  Output out;
  if (!begin_output(out, name, OutputMode::kBinary)) return false;
  write_output(out, png.data(), png.size());
  return commit_output(out) != OutputResult::kFailed;
}
