// SPDX-License-Identifier: MIT
// A walk through the entropy-coded data of a JPEG scan, block by block,
// with the scan's Huffman tables: the data must give every block of the
// scan and a restart marker wherever one is due. The decoding library
// reads a scan that breaks off as if zeros followed, and makes up the rest
// of the image from them. A progressive scan's refinement bits depend on
// which coefficients the scans before it made non-zero, so the walk keeps
// that, a bit a coefficient.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "image_check.h"

namespace {

// The data's bits, most significant first, stuffed zeros taken out, held
// in `buffer` from its top bit.
struct ScanBits {
  const unsigned char* bytes;
  std::size_t at;
  std::size_t end;
  std::uint32_t buffer;
  int count;
  bool past_end;  // a marker or the end of the data was reached
};

void fill(ScanBits& in) {
  while (in.count <= 24 && in.at < in.end) {
    const unsigned char byte = in.bytes[in.at];
    if (byte == 0xff) {
      if (in.at + 1 >= in.end || in.bytes[in.at + 1] != 0) return;
      in.at += 2;
    } else {
      ++in.at;
    }
    in.buffer |= std::uint32_t{byte} << (24 - in.count);
    in.count += 8;
  }
}

unsigned take_bits(ScanBits& in, int count) {
  if (count == 0) return 0;
  if (in.count < count) fill(in);
  if (in.count < count) {
    in.past_end = true;
    return 0;
  }
  const unsigned value = in.buffer >> (32 - count);
  in.buffer <<= count;
  in.count -= count;
  return value;
}

// A Huffman table of the file (16 counts, then the symbols), with the
// symbol and length of every code of up to kFastBits bits by the next
// kFastBits bits of the data (0 for none).
constexpr int kFastBits = 9;

struct ScanCode {
  const unsigned char* table;
  std::uint16_t fast[1 << kFastBits];
};

void build(ScanCode& code, const unsigned char* table) {
  code.table = table;
  for (auto& f : code.fast) f = 0;
  unsigned next = 0;
  int index = 0;
  for (int length = 1; length <= kFastBits; ++length) {
    for (int i = 0; i < table[length - 1]; ++i, ++index, ++next) {
      // A table of more codes than its lengths hold has no room for them.
      const unsigned span = 1u << (kFastBits - length);
      const unsigned first = next << (kFastBits - length);
      if (first + span > (1u << kFastBits)) return;
      for (unsigned f = 0; f < span; ++f) {
        code.fast[first + f] =
            static_cast<std::uint16_t>(length << 8 | table[16 + index]);
      }
    }
    next <<= 1;
  }
}

// The next symbol; -1 for a code the table does not have.
int next_symbol(ScanBits& in, const ScanCode& code) {
  if (in.count < 16) fill(in);
  const unsigned entry = code.fast[in.buffer >> (32 - kFastBits)];
  if (entry != 0) {
    const int length = static_cast<int>(entry >> 8);
    if (length > in.count) {
      in.past_end = true;
      return -1;
    }
    in.buffer <<= length;
    in.count -= length;
    return static_cast<int>(entry & 255);
  }
  // A longer code, bit by bit.
  int value = 0;
  int first = 0;
  int index = 0;
  for (int length = 1; length <= 16; ++length) {
    value |= static_cast<int>(take_bits(in, 1));
    if (in.past_end) return -1;
    const int count = code.table[length - 1];
    if (value - count < first) return code.table[16 + index + (value - first)];
    index += count;
    first = (first + count) << 1;
    value <<= 1;
  }
  return -1;
}

// One block: the DC difference, then the AC coefficients up to the end of
// the block. False with `bad` set for data that breaks the code.
bool walk_block(ScanBits& in, const ScanCode& dc, const ScanCode& ac,
                bool& bad) {
  // With 8-bit samples a DC difference has at most 11 bits, an AC
  // coefficient 10.
  const int category = next_symbol(in, dc);
  if (category < 0 || category > 11) {
    bad = category > 11 || !in.past_end;
    return false;
  }
  take_bits(in, category);
  for (int k = 1; k < 64;) {
    const int rs = next_symbol(in, ac);
    if (rs < 0) {
      bad = !in.past_end;
      return false;
    }
    if ((rs & 15) == 0) {
      if (rs >> 4 != 15) break;
      k += 16;
      continue;
    }
    k += rs >> 4;
    if (k > 63 || (rs & 15) > 10) {
      bad = true;
      return false;
    }
    take_bits(in, rs & 15);
    ++k;
  }
  return !in.past_end;
}

// The coefficient value of `count` bits, as the decoder extends them.
int extend(unsigned bits, int count) {
  const int value = static_cast<int>(bits);
  return value < (1 << (count - 1)) ? value - (1 << count) + 1 : value;
}

// What a scan asks of each block: a sequential scan all of it, a
// progressive one its DC value first or refined, or a band of AC
// coefficients first or refined.
enum class Pass { sequential, dc_first, dc_refine, ac_first, ac_refine };

struct Walk {
  ScanBits in;
  Pass pass;
  unsigned start;  // the band of coefficients, in zigzag order
  unsigned end;
  unsigned low;  // the bit position of this scan's values
  std::uint32_t eob_run;
  bool bad;
};

// One block of a progressive AC scan, its non-zero coefficients as bits
// of `nonzero`. False with `bad` set for data that breaks the code or
// places a coefficient outside the band.
bool walk_ac_first(Walk& w, const ScanCode& ac, std::uint64_t& nonzero) {
  if (w.eob_run != 0) {
    --w.eob_run;
    return true;
  }
  for (unsigned k = w.start; k <= w.end;) {
    const int rs = next_symbol(w.in, ac);
    if (rs < 0) {
      w.bad = !w.in.past_end;
      return false;
    }
    const int r = rs >> 4;
    const int s = rs & 15;
    if (s == 0) {
      if (r == 15) {
        k += 16;
        continue;
      }
      w.eob_run = (1u << r) - 1 + take_bits(w.in, r);
      break;
    }
    k += static_cast<unsigned>(r);
    if (k > w.end || s > 10) {
      w.bad = true;
      return false;
    }
    // The decoder keeps the value shifted into 16 bits, which a damaged
    // shift can turn to zero.
    const int value = extend(take_bits(w.in, s), s);
    if (static_cast<std::int16_t>(value * (1 << w.low)) != 0)
      nonzero |= std::uint64_t{1} << k;
    ++k;
  }
  return !w.in.past_end;
}

// A correction bit for each coefficient already non-zero from `k` to the
// band's end.
void take_corrections(Walk& w, unsigned k, std::uint64_t nonzero) {
  const std::uint64_t band =
      (~std::uint64_t{0} >> (63 - w.end)) & (~std::uint64_t{0} << k);
  for (int left = std::popcount(nonzero & band); left > 0; left -= 16)
    take_bits(w.in, left < 16 ? left : 16);
}

bool walk_ac_refine(Walk& w, const ScanCode& ac, std::uint64_t& nonzero) {
  if (w.eob_run != 0) {
    --w.eob_run;
    take_corrections(w, w.start, nonzero);
    return !w.in.past_end;
  }
  for (unsigned k = w.start; k <= w.end;) {
    const int rs = next_symbol(w.in, ac);
    if (rs < 0) {
      w.bad = !w.in.past_end;
      return false;
    }
    int r = rs >> 4;
    const int s = rs & 15;
    if (s == 0 && r != 15) {
      w.eob_run = (1u << r) - 1 + take_bits(w.in, r);
      take_corrections(w, k, nonzero);
      return !w.in.past_end;
    }
    if (s > 1) {
      w.bad = true;
      return false;
    }
    if (s == 1) take_bits(w.in, 1);
    // Past r coefficients still zero, a correction bit for each non-zero
    // one on the way; then the new coefficient, if any.
    bool placed = s == 0;
    while (k <= w.end) {
      const std::uint64_t bit = std::uint64_t{1} << k++;
      if ((nonzero & bit) != 0) {
        take_bits(w.in, 1);
      } else if (r-- == 0) {
        if (s == 1) nonzero |= bit;
        placed = true;
        break;
      }
    }
    if (!placed) {
      w.bad = true;
      return false;
    }
  }
  return !w.in.past_end;
}

bool walk_unit_block(Walk& w, const ScanCode& dc, const ScanCode& ac,
                     std::uint64_t* nonzero) {
  switch (w.pass) {
    case Pass::sequential:
      return walk_block(w.in, dc, ac, w.bad);
    case Pass::dc_first: {
      const int category = next_symbol(w.in, dc);
      if (category < 0 || category > 11) {
        w.bad = category > 11 || !w.in.past_end;
        return false;
      }
      take_bits(w.in, category);
      return !w.in.past_end;
    }
    case Pass::dc_refine:
      take_bits(w.in, 1);
      return !w.in.past_end;
    case Pass::ac_first:
      return walk_ac_first(w, ac, *nonzero);
    case Pass::ac_refine:
      return walk_ac_refine(w, ac, *nonzero);
  }
  return false;
}

// The largest sampling factors of the frame's components, across and down.
void largest_sampling(const JpegFrame& frame, unsigned& h_max,
                      unsigned& v_max) {
  for (unsigned c = 0; c < frame.components; ++c) {
    if (frame.h[c] > h_max) h_max = frame.h[c];
    if (frame.v[c] > v_max) v_max = frame.v[c];
  }
}

// The blocks of component `c` across and down, as a scan of it alone goes.
std::uint64_t component_blocks(const JpegFrame& frame, unsigned c,
                               unsigned h_max, unsigned v_max) {
  const std::uint64_t width = (frame.width * frame.h[c] + h_max - 1) / h_max;
  const std::uint64_t height = (frame.height * frame.v[c] + v_max - 1) / v_max;
  return (width + 7) / 8 * ((height + 7) / 8);
}

}  // namespace

bool start_jpeg_progress(JpegProgress& progress, const JpegFrame& frame) {
  end_jpeg_progress(progress);
  unsigned h_max = 1;
  unsigned v_max = 1;
  largest_sampling(frame, h_max, v_max);
  for (unsigned c = 0; c < frame.components; ++c) {
    const std::uint64_t blocks = component_blocks(frame, c, h_max, v_max);
    progress.nonzero[c] = static_cast<std::uint64_t*>(
        std::calloc(blocks == 0 ? 1 : blocks, sizeof(std::uint64_t)));
    if (progress.nonzero[c] == nullptr) return false;
  }
  return true;
}

void end_jpeg_progress(JpegProgress& progress) {
  for (auto& nonzero : progress.nonzero) {
    std::free(nonzero);
    nonzero = nullptr;
  }
}

bool check_jpeg_scan(const unsigned char* bytes, std::size_t at,
                     std::size_t end, const JpegFrame& frame,
                     const unsigned char* scan, const JpegTables& tables,
                     unsigned restart_interval, std::size_t scan_at,
                     JpegProgress* progress, char* message,
                     std::size_t message_size) {
  auto damaged = [&](const char* what) {
    std::snprintf(message, message_size,
                  "damaged JPEG file: %s in the scan at byte %zu", what,
                  scan_at);
    return false;
  };
  unsigned h_max = 1;
  unsigned v_max = 1;
  largest_sampling(frame, h_max, v_max);
  // The scan's components as indices into the frame's.
  const unsigned count = scan[0];
  unsigned index[4] = {};
  if (count == 0 || count > frame.components)
    return damaged("a scan of no or too many components");
  Walk w{{bytes, at, end, 0, 0, false}, Pass::sequential, 0, 63, 0, 0, false};
  if (progress != nullptr) {
    // The band and the bit position as the header gives them, as far as
    // the decoder takes them.
    const unsigned char* band = scan + 1 + 2 * count;
    w.start = band[0];
    w.end = band[1];
    w.low = band[2] & 15;
    const bool refining = band[2] >> 4 != 0;
    if (w.start > w.end || w.end > 63)
      return damaged("a band of coefficients out of order");
    if (band[2] >> 4 > 13 || w.low > 13)
      return damaged("a bit position past 13");
    // A refinement gives one bit of each coefficient, the one below the
    // last scan's: the format allows no other, and libjpeg refuses it.
    if (refining && w.low + 1 != band[2] >> 4u)
      return damaged("a refinement of other than one bit");
    if (w.start == 0 && w.end != 0)
      return damaged("DC and AC coefficients in one scan");
    if (w.start != 0 && count != 1)
      return damaged("AC coefficients of more than one component");
    w.pass = w.start == 0 ? (refining ? Pass::dc_refine : Pass::dc_first)
                          : (refining ? Pass::ac_refine : Pass::ac_first);
  }
  const bool uses_dc = w.pass == Pass::sequential || w.pass == Pass::dc_first;
  const bool uses_ac = w.pass == Pass::sequential || w.start != 0;
  for (unsigned s = 0; s < count; ++s) {
    unsigned c = 0;
    while (c < frame.components && frame.id[c] != scan[1 + 2 * s]) ++c;
    if (c == frame.components)
      return damaged("a component the frame does not have");
    // Each once, in the frame's order (libjpeg refuses any other).
    if (s > 0 && c <= index[s - 1])
      return damaged("components out of the frame's order");
    index[s] = c;
    if ((uses_dc && tables.dc[scan[2 + 2 * s] >> 4] == nullptr) ||
        (uses_ac && tables.ac[scan[2 + 2 * s] & 15] == nullptr)) {
      return damaged("an undefined Huffman table");
    }
  }
  // An interleaved scan goes by MCUs of every component's blocks; a scan
  // of one component by its blocks alone.
  const std::uint64_t units =
      count == 1 ? component_blocks(frame, index[0], h_max, v_max)
                 : (frame.width + 8 * h_max - 1) / (8 * h_max) *
                       ((frame.height + 8 * v_max - 1) / (8 * v_max));
  // The codes of each of the scan's components, as its tables give them.
  static ScanCode dc_codes[4];
  static ScanCode ac_codes[4];
  for (unsigned s = 0; s < count; ++s) {
    if (uses_dc) build(dc_codes[s], tables.dc[scan[2 + 2 * s] >> 4]);
    if (uses_ac) build(ac_codes[s], tables.ac[scan[2 + 2 * s] & 15]);
  }
  // AC coefficients come in scans of one component, block by block.
  std::uint64_t* nonzero =
      uses_ac && progress != nullptr ? progress->nonzero[index[0]] : nullptr;
  ScanBits& in = w.in;
  for (std::uint64_t unit = 0; unit < units; ++unit) {
    if (restart_interval != 0 && unit != 0 && unit % restart_interval == 0) {
      in.buffer = 0;
      in.count = 0;
      w.eob_run = 0;
      const unsigned expected = 0xd0 + (unit / restart_interval - 1) % 8;
      if (in.at + 1 >= in.end || bytes[in.at] != 0xff ||
          bytes[in.at + 1] != expected) {
        return damaged("a restart marker missing");
      }
      in.at += 2;
      in.past_end = false;
    }
    for (unsigned s = 0; s < count; ++s) {
      const unsigned c = index[s];
      const unsigned blocks =
          count == 1 ? 1u : unsigned{frame.h[c]} * frame.v[c];
      for (unsigned b = 0; b < blocks; ++b) {
        if (!walk_unit_block(w, dc_codes[s], ac_codes[s],
                             nonzero == nullptr ? nullptr : nonzero + unit)) {
          if (w.bad) return damaged("a bad Huffman code");
          std::snprintf(message, message_size,
                        "truncated JPEG file: the scan at byte %zu ends after "
                        "%llu of its %llu %s",
                        scan_at, static_cast<unsigned long long>(unit),
                        static_cast<unsigned long long>(units),
                        count == 1 ? "blocks" : "MCUs");
          return false;
        }
      }
    }
  }
  return true;
}
