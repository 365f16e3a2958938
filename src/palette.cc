// SPDX-License-Identifier: MIT

#include "palette.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "pixel_colour.h"
#include "platform.h"

namespace {

// One distinct colour of the image and how many pixels have it.
struct Tally {
  std::uint32_t colour;  // 0xAARRGGBB
  std::uint32_t count;
};

// Where channel c of a colour lies, R, G, B, A for 0 to 3; a table of
// the namespace, not of the function, which would build it on every call.
constexpr int kChannelShift[4] = {16, 8, 0, 24};

int channel(std::uint32_t colour, int c) {
  return static_cast<int>(colour >> kChannelShift[c] & 0xff);
}

std::uint32_t pack_colour(const std::uint64_t* sums, std::uint64_t count) {
  std::uint32_t colour = 0;
  for (int c = 0; c < 4; ++c) {
    colour |= static_cast<std::uint32_t>((sums[c] + count / 2) / count)
              << kChannelShift[c];
  }
  return colour;
}

// Sorts by value, a digit of 12 bits a pass from the lowest, over the bits
// in which the colours differ: two passes for an opaque image, whose alpha
// all share. A comparison sort of the pixels took most of the time of an
// index layout.
void sort_colours(std::vector<std::uint32_t>& colours) {
  if (colours.empty()) return;
  std::uint32_t differ = 0;
  for (std::uint32_t colour : colours) differ |= colour ^ colours[0];
  const auto width = static_cast<int>(std::bit_width(differ));
  constexpr int kDigit = 12;
  constexpr std::uint32_t kMask = (1u << kDigit) - 1;
  std::vector<std::uint32_t> other(colours.size());
  std::vector<std::size_t> starts((1u << kDigit) + 1);
  for (int shift = 0; shift < width; shift += kDigit) {
    std::fill(starts.begin(), starts.end(), 0);
    for (std::uint32_t colour : colours)
      ++starts[(colour >> shift & kMask) + 1];
    for (std::size_t i = 0; i < kMask + 1; ++i) starts[i + 1] += starts[i];
    for (std::uint32_t colour : colours)
      other[starts[colour >> shift & kMask]++] = colour;
    colours.swap(other);
  }
}

std::vector<Tally> tally_colours(const ImageOptions& options,
                                 const Pixels& pixels) {
  const std::size_t count = static_cast<std::size_t>(pixels.width) *
                            static_cast<std::size_t>(pixels.height);
  std::vector<std::uint32_t> colours(count);
  for (std::size_t i = 0; i < count; ++i)
    colours[i] = index_colour(pixels.rgba + i * 4, options);
  sort_colours(colours);
  std::vector<Tally> tallies;
  tallies.reserve(colours.size());
  for (std::uint32_t colour : colours) {
    if (!tallies.empty() && tallies.back().colour == colour) {
      ++tallies.back().count;
    } else {
      tallies.push_back({colour, 1});
    }
  }
  return tallies;
}

// A box of median cut: tallies [begin, end), kept in the order of their
// colours, its pixels, and the range of each channel.
struct Box {
  std::size_t begin, end;
  std::uint64_t pixels;
  int range[4];
};

Box make_box(const std::vector<Tally>& tallies, std::size_t begin,
             std::size_t end) {
  Box box{begin, end, 0, {}};
  int low[4] = {255, 255, 255, 255};
  int high[4] = {};
  for (std::size_t i = begin; i < end; ++i) {
    box.pixels += tallies[i].count;
    for (int c = 0; c < 4; ++c) {
      low[c] = std::min(low[c], channel(tallies[i].colour, c));
      high[c] = std::max(high[c], channel(tallies[i].colour, c));
    }
  }
  for (int c = 0; c < 4; ++c) box.range[c] = high[c] - low[c];
  return box;
}

// The box's longest channel, R before G before B before A on ties.
int longest_channel(const Box& box) {
  int longest = 0;
  for (int c = 1; c < 4; ++c) {
    if (box.range[c] > box.range[longest]) longest = c;
  }
  return longest;
}

// Splits `box` along channel `axis` where a sort by that channel, then by
// colour, cut after the first tally by which half the box's pixels are
// counted (the last tally going up when the cut falls after it), would
// split it; but from a histogram of the channel and a stable partition,
// which keeps both parts in the order of their colours, as the box's
// tallies are. Returns where the upper part begins.
std::size_t split_box(std::vector<Tally>& tallies, const Box& box, int axis,
                      std::vector<Tally>& upper) {
  std::uint64_t histogram[256] = {};
  for (std::size_t i = box.begin; i < box.end; ++i)
    histogram[channel(tallies[i].colour, axis)] += tallies[i].count;
  // The value m the cut falls in: the tallies below it hold less than
  // half, and those of m, taken in the order of their colours, reach it.
  std::uint64_t counted = 0;
  int m = 0;
  while (2 * (counted + histogram[m]) < box.pixels) counted += histogram[m++];
  // Each tally is written to both places and the place it belongs to
  // moves on: which part a colour goes to is as good as random, and a
  // branch on it would be mispredicted half the time.
  const std::size_t size = box.end - box.begin;
  if (upper.size() < size) upper.resize(size);
  std::size_t out = box.begin;
  std::size_t above = 0;
  std::size_t crossing = box.end;  // where the cut's own tally went
  for (std::size_t i = box.begin; i < box.end; ++i) {
    const Tally tally = tallies[i];
    const int v = channel(tally.colour, axis);
    bool lower = v < m;
    if (v == m && crossing == box.end) {
      lower = true;
      counted += tally.count;
      if (2 * counted >= box.pixels) crossing = out;
    }
    const auto low = static_cast<std::size_t>(lower);
    tallies[out] = tally;
    upper[above] = tally;
    out += low;
    above += 1 - low;
  }
  if (above == 0) {
    // The cut fell after the last tally of the order, the cut's own.
    upper[above++] = tallies[crossing];
    std::copy(tallies.begin() + static_cast<std::ptrdiff_t>(crossing) + 1,
              tallies.begin() + static_cast<std::ptrdiff_t>(out),
              tallies.begin() + static_cast<std::ptrdiff_t>(crossing));
    --out;
  }
  std::copy(upper.begin(), upper.begin() + static_cast<std::ptrdiff_t>(above),
            tallies.begin() + static_cast<std::ptrdiff_t>(out));
  return out;
}

void median_cut(std::vector<Tally>& tallies, int entries, Palette& palette) {
  std::vector<Box> boxes;
  std::vector<Tally> upper;
  boxes.push_back(make_box(tallies, 0, tallies.size()));
  while (static_cast<int>(boxes.size()) < entries) {
    std::size_t chosen = boxes.size();
    std::uint64_t best = 0;
    for (std::size_t b = 0; b < boxes.size(); ++b) {
      const std::uint64_t score =
          boxes[b].pixels *
          static_cast<std::uint64_t>(boxes[b].range[longest_channel(boxes[b])]);
      if (score > best) {
        best = score;
        chosen = b;
      }
    }
    if (chosen == boxes.size()) break;  // every box is one colour
    const Box box = boxes[chosen];
    const std::size_t split =
        split_box(tallies, box, longest_channel(box), upper);
    boxes[chosen] = make_box(tallies, box.begin, split);
    boxes.push_back(make_box(tallies, split, box.end));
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

void unpack_palette(Palette& palette) {
  for (int i = 0; i < palette.count; ++i) {
    for (int c = 0; c < 4; ++c)
      palette.channels[c][i] = channel(palette.entries[i], c);
  }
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
    unpack_palette(palette);
    return true;
  }
  std::vector<Tally> tallies = tally_colours(options, pixels);
  if (tallies.size() <= static_cast<std::size_t>(entries)) {
    palette.count = static_cast<int>(tallies.size());
    for (std::size_t i = 0; i < tallies.size(); ++i)
      palette.entries[i] = tallies[i].colour;
    unpack_palette(palette);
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
  unpack_palette(palette);
  return true;
}

int nearest_entry(const Palette& palette, int r, int g, int b, int a) {
  // Within 32767 of every entry, the four squares add up to less than
  // 2^32: unsigned arithmetic the compiler vectorises. Error diffusion
  // can take a value further only on an image made to do so.
  constexpr int kNear = 32767;
  const auto within = [](int v) { return v > -kNear + 255 && v < kNear; };
  if (within(r) && within(g) && within(b) && within(a)) {
    std::uint32_t distances[kPaletteLimit];
    const int* er = palette.channels[0];
    const int* eg = palette.channels[1];
    const int* eb = palette.channels[2];
    const int* ea = palette.channels[3];
    for (int i = 0; i < palette.count; ++i) {
      const auto dr = static_cast<std::uint32_t>(r - er[i]);
      const auto dg = static_cast<std::uint32_t>(g - eg[i]);
      const auto db = static_cast<std::uint32_t>(b - eb[i]);
      const auto da = static_cast<std::uint32_t>(a - ea[i]);
      distances[i] = dr * dr + dg * dg + db * db + da * da;
    }
    int best = 0;
    for (int i = 1; i < palette.count; ++i) {
      if (distances[i] < distances[best]) best = i;
    }
    return best;
  }
  int best = 0;
  long long best_distance = -1;
  for (int i = 0; i < palette.count; ++i) {
    const long long dr = r - palette.channels[0][i];
    const long long dg = g - palette.channels[1][i];
    const long long db = b - palette.channels[2][i];
    const long long da = a - palette.channels[3][i];
    const long long distance = dr * dr + dg * dg + db * db + da * da;
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

void start_nearest_keys(const Palette& palette, NearestKeys& keys) {
  keys.palette = &palette;
  start_near_table(palette, keys.near);
  keys.search = near_search();
  keys.count = (palette.count + 7) / 8 * 8;
  for (int i = palette.count; i < keys.count; ++i) {
    keys.base[i] = std::numeric_limits<int>::max();
    for (int c = 0; c < 3; ++c) keys.twice[c][i] = 0;
  }
  for (int i = 0; i < palette.count; ++i) {
    int base = 0;
    for (int c = 0; c < 3; ++c) {
      const int e = palette.channels[c][i];
      keys.twice[c][i] = 2 * e;
      base += e * e;
    }
    const int da = 255 - palette.channels[3][i];
    keys.base[i] = base + da * da;
  }
}

int far_key_entry(const NearestKeys& keys, int r, int g, int b, int a) {
  // Below 2^21 a channel, the key's three products and the entry's own
  // terms stay within an int.
  constexpr int kFar = 1 << 21;
  const auto near = [](int v) { return v > -kFar && v < kFar; };
  const Palette& palette = *keys.palette;
  if (a != 255 || !near(r) || !near(g) || !near(b))
    return nearest_entry(palette, r, g, b, a);
  int key[kPaletteLimit];
  const int* wr = keys.twice[0];
  const int* wg = keys.twice[1];
  const int* wb = keys.twice[2];
  // Loops of a fixed shape, that the compiler vectorises: the keys, their
  // least, then the first entry that has it.
  const int count = keys.count;
  int least = std::numeric_limits<int>::max();
  for (int i = 0; i < count; ++i) {
    key[i] = keys.base[i] - (r * wr[i] + g * wg[i] + b * wb[i]);
    least = std::min(least, key[i]);
  }
  int best = 0;
  while (key[best] != least) ++best;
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
