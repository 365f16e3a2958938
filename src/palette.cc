// SPDX-License-Identifier: MIT

#include "palette.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pixel_colour.h"
#include "platform.h"

namespace {

// One distinct colour of the image and how many pixels have it.
struct Tally {
  std::uint32_t colour;  // 0xAARRGGBB
  std::uint32_t count;
};

// Channel c of a colour, R, G, B, A for 0 to 3.
int channel(std::uint32_t colour, int c) {
  constexpr int kShift[4] = {16, 8, 0, 24};
  return static_cast<int>(colour >> kShift[c] & 0xff);
}

std::uint32_t pack_colour(const std::uint64_t* sums, std::uint64_t count) {
  std::uint32_t colour = 0;
  constexpr int kShift[4] = {16, 8, 0, 24};
  for (int c = 0; c < 4; ++c) {
    colour |= static_cast<std::uint32_t>((sums[c] + count / 2) / count)
              << kShift[c];
  }
  return colour;
}

std::vector<Tally> tally_colours(const ImageOptions& options,
                                 const Pixels& pixels) {
  const std::size_t count = static_cast<std::size_t>(pixels.width) *
                            static_cast<std::size_t>(pixels.height);
  std::vector<std::uint32_t> colours(count);
  for (std::size_t i = 0; i < count; ++i)
    colours[i] = index_colour(pixels.rgba + i * 4, options);
  std::sort(colours.begin(), colours.end());
  std::vector<Tally> tallies;
  for (std::uint32_t colour : colours) {
    if (!tallies.empty() && tallies.back().colour == colour) {
      ++tallies.back().count;
    } else {
      tallies.push_back({colour, 1});
    }
  }
  return tallies;
}

// A box of median cut: tallies [begin, end) and their pixels.
struct Box {
  std::size_t begin, end;
  std::uint64_t pixels;
};

// The box's longest channel (R before G before B before A on ties), and
// its range.
int longest_channel(const std::vector<Tally>& tallies, const Box& box,
                    int& range) {
  int low[4] = {255, 255, 255, 255};
  int high[4] = {};
  for (std::size_t i = box.begin; i < box.end; ++i) {
    for (int c = 0; c < 4; ++c) {
      low[c] = std::min(low[c], channel(tallies[i].colour, c));
      high[c] = std::max(high[c], channel(tallies[i].colour, c));
    }
  }
  int longest = 0;
  for (int c = 1; c < 4; ++c) {
    if (high[c] - low[c] > high[longest] - low[longest]) longest = c;
  }
  range = high[longest] - low[longest];
  return longest;
}

void median_cut(std::vector<Tally>& tallies, int entries, Palette& palette) {
  std::vector<Box> boxes;
  std::uint64_t all = 0;
  for (const Tally& tally : tallies) all += tally.count;
  boxes.push_back({0, tallies.size(), all});
  while (static_cast<int>(boxes.size()) < entries) {
    std::size_t chosen = boxes.size();
    std::uint64_t best = 0;
    int axis = 0;
    for (std::size_t b = 0; b < boxes.size(); ++b) {
      int range = 0;
      int c = longest_channel(tallies, boxes[b], range);
      std::uint64_t score = boxes[b].pixels * static_cast<std::uint64_t>(range);
      if (score > best) {
        best = score;
        chosen = b;
        axis = c;
      }
    }
    if (chosen == boxes.size()) break;  // every box is one colour
    Box& box = boxes[chosen];
    std::sort(tallies.begin() + static_cast<std::ptrdiff_t>(box.begin),
              tallies.begin() + static_cast<std::ptrdiff_t>(box.end),
              [axis](const Tally& a, const Tally& b) {
                int ca = channel(a.colour, axis);
                int cb = channel(b.colour, axis);
                return ca != cb ? ca < cb : a.colour < b.colour;
              });
    // The weighted median: the first tally by which half the box's pixels
    // are counted ends the lower box, which keeps at least one tally and
    // leaves the upper box one.
    std::uint64_t counted = 0;
    std::size_t split = box.begin;
    while (split < box.end) {
      counted += tallies[split++].count;
      if (2 * counted >= box.pixels) break;
    }
    if (split == box.end) --split;
    std::uint64_t lower = 0;
    for (std::size_t i = box.begin; i < split; ++i) lower += tallies[i].count;
    Box upper{split, box.end, box.pixels - lower};
    box.end = split;
    box.pixels = lower;
    boxes.push_back(upper);
  }
  palette.count = static_cast<int>(boxes.size());
  for (std::size_t b = 0; b < boxes.size(); ++b) {
    std::uint64_t sums[4] = {};
    for (std::size_t i = boxes[b].begin; i < boxes[b].end; ++i) {
      for (int c = 0; c < 4; ++c) {
        sums[c] += static_cast<std::uint64_t>(channel(tallies[i].colour, c)) *
                   tallies[i].count;
      }
    }
    palette.entries[b] = pack_colour(sums, boxes[b].pixels);
  }
  std::sort(palette.entries, palette.entries + palette.count);
}

bool parse_entry(const char* text, std::size_t length, std::uint32_t& entry) {
  if (length > 0 && text[0] == '#') {
    ++text;
    --length;
  }
  if (length != 6 && length != 8) return false;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (std::isxdigit(c) == 0) return false;
    value = value << 4 |
            static_cast<std::uint32_t>(
                std::isdigit(c) != 0 ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  // RRGGBB is opaque; RRGGBBAA moves its alpha to the top.
  entry = length == 6 ? 0xff000000u | value : value >> 8 | value << 24;
  return true;
}

}  // namespace

std::uint32_t index_colour(const unsigned char* p,
                           const ImageOptions& options) {
  if (options.layout.palette == PaletteFormat::kBgra8888 && p[3] < kOpaqueFrom)
    return 0;
  Colour c = pixel_over(p, options.background);
  return 0xff000000u | c.r << 16 | c.g << 8 | c.b;
}

bool choose_palette(const LayoutRow& row, const ImageOptions& options,
                    const Pixels& pixels, Palette& palette, char* message,
                    std::size_t message_size) {
  std::memset(&palette, 0, sizeof palette);
  const int entries = palette_entries(row);
  if (options.palette_entries > 0) {
    palette.count = options.palette_entries;
    std::memcpy(
        palette.entries, options.palette,
        sizeof(std::uint32_t) * static_cast<std::size_t>(palette.count));
    if (options.layout.palette != PaletteFormat::kBgra8888) {
      for (int i = 0; i < palette.count; ++i) palette.entries[i] |= 0xff000000u;
    }
    return true;
  }
  std::vector<Tally> tallies = tally_colours(options, pixels);
  if (tallies.size() <= static_cast<std::size_t>(entries)) {
    palette.count = static_cast<int>(tallies.size());
    for (std::size_t i = 0; i < tallies.size(); ++i)
      palette.entries[i] = tallies[i].colour;
    return true;
  }
  if (!options.median_cut) {
    std::snprintf(message, message_size,
                  "%zu colours, more than the %d an %s palette holds (give "
                  "--quantize median-cut or --palette FILE)",
                  tallies.size(), entries, row.name);
    return false;
  }
  median_cut(tallies, entries, palette);
  return true;
}

int nearest_entry(const Palette& palette, int r, int g, int b, int a) {
  int best = 0;
  long long best_distance = -1;
  for (int i = 0; i < palette.count; ++i) {
    const std::uint32_t e = palette.entries[i];
    const long long dr = r - channel(e, 0);
    const long long dg = g - channel(e, 1);
    const long long db = b - channel(e, 2);
    const long long da = a - channel(e, 3);
    const long long distance = dr * dr + dg * dg + db * db + da * da;
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

void write_palette(const Palette& palette, int entries, PaletteFormat format,
                   unsigned char* out) {
  for (int i = 0; i < entries; ++i) {
    const std::uint32_t e = i < palette.count ? palette.entries[i] : 0;
    const auto r = static_cast<unsigned>(channel(e, 0));
    const auto g = static_cast<unsigned>(channel(e, 1));
    const auto b = static_cast<unsigned>(channel(e, 2));
    switch (format) {
      case PaletteFormat::kRgb565: {
        const unsigned v =
            i < palette.count ? (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3) : 0;
        *out++ = static_cast<unsigned char>(v & 0xff);
        *out++ = static_cast<unsigned char>(v >> 8);
        break;
      }
      case PaletteFormat::kRgb888:
        *out++ = static_cast<unsigned char>(r);
        *out++ = static_cast<unsigned char>(g);
        *out++ = static_cast<unsigned char>(b);
        break;
      case PaletteFormat::kBgra8888:
        *out++ = static_cast<unsigned char>(b);
        *out++ = static_cast<unsigned char>(g);
        *out++ = static_cast<unsigned char>(r);
        *out++ = static_cast<unsigned char>(channel(e, 3));
        break;
    }
  }
}

bool read_palette_file(const char* name, ImageOptions& options,
                       std::string& problem) {
  std::FILE* in = open_file(name, "rb");
  if (in == nullptr) {
    problem = std::string(name) +
              ": cannot open the palette: " + std::strerror(errno);
    return false;
  }
  options.palette_entries = 0;
  options.palette_file = name;
  std::string line;
  int line_number = 0;
  bool done = false;
  bool good = true;
  while (!done && good) {
    int c = std::getc(in);
    if (c != '\n' && c != EOF) {
      line += static_cast<char>(c);
      continue;
    }
    done = c == EOF;
    ++line_number;
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first != std::string::npos) {
      const std::size_t last = line.find_last_not_of(" \t\r");
      std::uint32_t entry = 0;
      if (!parse_entry(line.data() + first, last + 1 - first, entry)) {
        problem = std::string(name) + ": line " + std::to_string(line_number) +
                  ": a palette entry is RRGGBB or RRGGBBAA in hexadecimal, "
                  "not " +
                  line.substr(first, last + 1 - first);
        good = false;
      } else if (options.palette_entries == kPaletteLimit) {
        problem = std::string(name) + ": more than " +
                  std::to_string(kPaletteLimit) + " palette entries";
        good = false;
      } else {
        options.palette[options.palette_entries++] = entry;
      }
    }
    line.clear();
  }
  if (good && std::ferror(in) != 0) {
    problem = std::string(name) +
              ": cannot read the palette: " + std::strerror(errno);
    good = false;
  }
  std::fclose(in);
  if (good && options.palette_entries == 0) {
    problem = std::string(name) + ": no palette entries";
    good = false;
  }
  return good;
}
