// SPDX-License-Identifier: MIT
// A walk through the entropy-coded data of a sequential JPEG scan, block
// by block, with the scan's Huffman tables: the data must give every block
// of the scan and a restart marker wherever one is due. The decoding
// library reads a scan that breaks off as if zeros followed, and makes up
// the rest of the image from them.
#include <cstdint>
#include <cstdio>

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

}  // namespace

bool check_sequential_scan(const unsigned char* bytes, std::size_t at,
                           std::size_t end, const JpegFrame& frame,
                           const unsigned char* scan, const JpegTables& tables,
                           unsigned restart_interval, std::size_t scan_at,
                           char* message, std::size_t message_size) {
  auto damaged = [&](const char* what) {
    std::snprintf(message, message_size,
                  "damaged JPEG file: %s in the scan at byte %zu", what,
                  scan_at);
    return false;
  };
  unsigned h_max = 1;
  unsigned v_max = 1;
  for (unsigned c = 0; c < frame.components; ++c) {
    if (frame.h[c] > h_max) h_max = frame.h[c];
    if (frame.v[c] > v_max) v_max = frame.v[c];
  }
  // The scan's components as indices into the frame's.
  const unsigned count = scan[0];
  unsigned index[4] = {};
  if (count == 0 || count > frame.components)
    return damaged("a scan of no or too many components");
  for (unsigned s = 0; s < count; ++s) {
    unsigned c = 0;
    while (c < frame.components && frame.id[c] != scan[1 + 2 * s]) ++c;
    if (c == frame.components)
      return damaged("a component the frame does not have");
    index[s] = c;
    if (tables.dc[scan[2 + 2 * s] >> 4] == nullptr ||
        tables.ac[scan[2 + 2 * s] & 15] == nullptr) {
      return damaged("an undefined Huffman table");
    }
  }
  // An interleaved scan goes by MCUs of every component's blocks; a scan
  // of one component by its blocks alone.
  std::uint64_t units;
  if (count == 1) {
    const unsigned c = index[0];
    const std::uint64_t width = (frame.width * frame.h[c] + h_max - 1) / h_max;
    const std::uint64_t height =
        (frame.height * frame.v[c] + v_max - 1) / v_max;
    units = (width + 7) / 8 * ((height + 7) / 8);
  } else {
    units = (frame.width + 8 * h_max - 1) / (8 * h_max) *
            ((frame.height + 8 * v_max - 1) / (8 * v_max));
  }
  // The codes of each of the scan's components, as its tables give them.
  static ScanCode dc_codes[4];
  static ScanCode ac_codes[4];
  for (unsigned s = 0; s < count; ++s) {
    build(dc_codes[s], tables.dc[scan[2 + 2 * s] >> 4]);
    build(ac_codes[s], tables.ac[scan[2 + 2 * s] & 15]);
  }
  ScanBits in{bytes, at, end, 0, 0, false};
  for (std::uint64_t unit = 0; unit < units; ++unit) {
    if (restart_interval != 0 && unit != 0 && unit % restart_interval == 0) {
      in.buffer = 0;
      in.count = 0;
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
        bool bad = false;
        if (!walk_block(in, dc_codes[s], ac_codes[s], bad)) {
          if (bad) return damaged("a bad Huffman code");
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
