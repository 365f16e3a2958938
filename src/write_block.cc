#include <cstring>

#include "bitmap.h"

namespace {

// The array body is "\n  " before every eighth value and "0x%02x, " for each
// value, so every body line has the same length and a value's place in the
// block depends only on its position. The body is kept as a template of all
// kDataLimit values; a block only fills in digit pairs, which leaves no
// per-byte formatting and no per-byte stdio call on the hot path.
constexpr int kValuesPerLine = 8;
constexpr int kLineIndent = 3;  // "\n  "
constexpr int kValueWidth = 6;  // "0x", two digits, ", "
constexpr int kDigitsOffset = 2;
constexpr int kLineWidth = kLineIndent + kValuesPerLine * kValueWidth;

// Written right after the last value's digits, over its ", " and the next
// three template bytes; with no data it follows the "{" directly.
constexpr char kClosing[] = "\n};\n\n";
constexpr int kClosingSize = sizeof kClosing - 1;

constexpr char kHeaderFormat[] =
    "//\n"
    "// BITMAP DEFINITION\n"
    "// this section is auto-generated, do NOT edit.\n"
    "//\n"
    "// - Quennick, 2000\n"
    "\n"
    "#define bitmap%02xWidth  %d\n"
    "#define bitmap%02xHeight %d\n"
    "#define bitmap%02xSize   %d\n"
    "\n"
    "BYTE bitmap%02x[%d] =\n"
    "{";
// Each of the four indices takes at most 8 hex digits (a non-negative int),
// each of the four numbers at most 5 decimal digits (16 bits); the
// conversion specifiers themselves are counted in the format's size.
constexpr int kHeaderCapacity = sizeof kHeaderFormat + 4 * 8 + 4 * 5;
// The last value's line ends at kLineWidth times the number of lines; the
// closing text reaches kClosingSize - 2 bytes past it (it replaces ", ").
constexpr int kBodyCapacity =
    kDataLimit / kValuesPerLine * kLineWidth + kClosingSize - 2;

struct HexPairs {
  char pair[256][2];
};

constexpr HexPairs make_hex_pairs() {
  constexpr char kDigits[] = "0123456789abcdef";
  HexPairs pairs{};
  for (int value = 0; value < 256; ++value) {
    pairs.pair[value][0] = kDigits[value >> 4];
    pairs.pair[value][1] = kDigits[value & 15];
  }
  return pairs;
}

constexpr HexPairs kHexPairs = make_hex_pairs();

// Two neighbouring values on a line, with what stands between their digit
// pairs ("hh, 0xhh"), indexed by the two data bytes as one 16-bit load gives
// them: one load and one 8-byte store cover two values. 512 KiB.
constexpr int kPairWidth = kValueWidth + 2;
char two_values[65536][kPairWidth];

// One block is assembled here: its header is placed to end right before the
// body, so the whole block goes out in one write. Nothing is allocated per
// block; the program has one thread, so one buffer serves every call.
char block_buffer[kHeaderCapacity + kBodyCapacity];
char* const body = block_buffer + kHeaderCapacity;
bool tables_ready = false;

void fill_tables() {
  constexpr char kValue[] = "0x00, ";
  char* line = body;
  for (int l = 0; l < kDataLimit / kValuesPerLine; ++l, line += kLineWidth) {
    std::memcpy(line, "\n  ", kLineIndent);
    for (int k = 0; k < kValuesPerLine; ++k)
      std::memcpy(line + kLineIndent + k * kValueWidth, kValue, kValueWidth);
  }
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const unsigned char bytes[2] = {static_cast<unsigned char>(first),
                                      static_cast<unsigned char>(second)};
      std::uint16_t both;
      std::memcpy(&both, bytes, sizeof both);
      char* pair = two_values[both];
      std::memcpy(pair, kHexPairs.pair[first], 2);
      std::memcpy(pair + 2, ", 0x", 4);
      std::memcpy(pair + 6, kHexPairs.pair[second], 2);
    }
  }
  tables_ready = true;
}

// Writes the digits of data[0] and data[1] to `digits`, the first value's
// digit pair, and what stands between them.
void put_two_values(char* digits, const unsigned char* data) {
  std::uint16_t both;
  std::memcpy(&both, data, sizeof both);
  std::memcpy(digits, two_values[both], kPairWidth);
}

// Fills in the digit pairs of the first `count` values, whole lines first.
void fill_digits(const unsigned char* data, int count) {
  char* digits = body + kLineIndent + kDigitsOffset;
  for (int l = count / kValuesPerLine; l > 0; --l) {
    for (int k = 0; k < kValuesPerLine; k += 2)
      put_two_values(digits + k * kValueWidth, data + k);
    data += kValuesPerLine;
    digits += kLineWidth;
  }
  int rest = count % kValuesPerLine;
  for (int k = 0; k + 1 < rest; k += 2)
    put_two_values(digits + k * kValueWidth, data + k);
  if (rest % 2 != 0) {
    std::memcpy(digits + (rest - 1) * kValueWidth,
                kHexPairs.pair[data[rest - 1]], 2);
  }
}

// Where the closing text goes: after the digits of the last value.
char* body_end(int count) {
  if (count == 0) return body;
  int last = count - 1;
  return body + last / kValuesPerLine * kLineWidth + kLineIndent +
         last % kValuesPerLine * kValueWidth + kDigitsOffset + 2;
}

}  // namespace

void write_block(std::FILE* out, int index, const Bitmap& bitmap) {
  if (!tables_ready) fill_tables();

  char header[kHeaderCapacity];
  int header_size = std::snprintf(header, sizeof header, kHeaderFormat, index,
                                  bitmap.width, index, bitmap.height, index,
                                  bitmap.size, index, bitmap.size);
  char* start = body - header_size;
  std::memcpy(start, header, static_cast<std::size_t>(header_size));

  fill_digits(bitmap.data, bitmap.size);

  // The closing text overwrites template bytes that the next block may
  // need; they are put back once the block is out.
  char* end = body_end(bitmap.size);
  char saved[kClosingSize];
  std::memcpy(saved, end, kClosingSize);
  std::memcpy(end, kClosing, kClosingSize);
  std::fwrite(start, 1, static_cast<std::size_t>(end + kClosingSize - start),
              out);
  std::memcpy(end, saved, kClosingSize);
}

// Every block goes out in write_block() itself; nothing is kept back.
void flush_blocks(std::FILE* /*out*/) {}
