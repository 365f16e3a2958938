// SPDX-License-Identifier: MIT

#include <cerrno>
#include <cstring>

#include "bitmap.h"
#include "platform.h"

namespace {

// The array body is "\n  " before every eighth value and "0xhh, " for each
// value; the last value's ", " gives way to the closing "\n};\n\n".
constexpr int kValuesPerLine = 8;
constexpr int kLineIndent = 3;  // "\n  "
constexpr int kValueWidth = 6;  // "0x", two digits, ", "
constexpr int kLineWidth = kLineIndent + kValuesPerLine * kValueWidth;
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
// conversion specifiers themselves are counted in the format's size, which
// also holds the terminating NUL that snprintf() adds.
constexpr int kHeaderCapacity = sizeof kHeaderFormat + 4 * 8 + 4 * 5;

// Every value is put in place with one 8-byte store of "0xhh, " and two
// bytes that the next store (or the closing) overwrites; a line opens with
// one 8-byte store of "\n  " whose last five bytes the first value
// overwrites. The table is 2 KiB and stays in the L1 cache, unlike any
// table indexed by two bytes at once.
constexpr int kStoreWidth = 8;
struct ValueTexts {
  char text[256][kStoreWidth];
};

constexpr ValueTexts make_value_texts() {
  constexpr char kDigits[] = "0123456789abcdef";
  ValueTexts texts{};
  for (int value = 0; value < 256; ++value) {
    char* text = texts.text[value];
    text[0] = '0';
    text[1] = 'x';
    text[2] = kDigits[value >> 4];
    text[3] = kDigits[value & 15];
    text[4] = ',';
    text[5] = ' ';
  }
  return texts;
}

alignas(64) constexpr ValueTexts kValueTexts = make_value_texts();
constexpr char kLineStart[kStoreWidth] = {'\n', ' ', ' '};

// The longest block: the header, every line full, the closing in place of
// the last ", ", and the last store's two bytes past it.
constexpr int kBlockCapacity = kHeaderCapacity +
                               kDataLimit / kValuesPerLine * kLineWidth +
                               kClosingSize + kStoreWidth;

// Finished blocks collect here and go out in pieces of kChunkSize bytes at
// chunk-aligned file offsets; larger aligned writes cost the kernel less per
// byte. The buffer holds one chunk plus the longest block, so a block is
// always formatted straight into it, and a write leaves less than one block
// behind. It lives in zero-filled static storage: a run touches only the
// pages its blocks reach. The program has one thread and writes one stream
// at a time, so one buffer serves every call.
constexpr std::size_t kChunkSize = std::size_t{1} << 20;
static_assert(kBlockCapacity < static_cast<int>(kChunkSize));
char pending[kChunkSize + kBlockCapacity];
std::size_t pending_size = 0;
// The file offset of pending[0]: what this stream has been sent so far.
long long pending_offset = 0;

// Formats the values and the closing at `at`; returns the end of the text.
char* put_body(char* at, const unsigned char* data, int count) {
  for (int l = count / kValuesPerLine; l > 0; --l) {
    std::memcpy(at, kLineStart, kStoreWidth);
    char* value = at + kLineIndent;
    for (int k = 0; k < kValuesPerLine; ++k)
      std::memcpy(value + k * kValueWidth, kValueTexts.text[data[k]],
                  kStoreWidth);
    data += kValuesPerLine;
    at += kLineWidth;
  }
  if (int rest = count % kValuesPerLine; rest != 0) {
    std::memcpy(at, kLineStart, kStoreWidth);
    char* value = at + kLineIndent;
    for (int k = 0; k < rest; ++k)
      std::memcpy(value + k * kValueWidth, kValueTexts.text[data[k]],
                  kStoreWidth);
    at += kLineIndent + rest * kValueWidth;
  }
  if (count != 0) at -= 2;  // the last ", "
  std::memcpy(at, kClosing, kClosingSize);
  return at + kClosingSize;
}

// Sends `size` bytes to `out` unless the stream has failed before, so that
// nothing lands after a gap. A write that a signal interrupted goes on with
// the rest; any other failure leaves the stream's error indicator set.
void send(std::FILE* out, const char* bytes, std::size_t size) {
  if (std::ferror(out) != 0) return;
  reserve_output(out, pending_offset + static_cast<long long>(size));
  for (;;) {
    errno = 0;
    std::size_t done = std::fwrite(bytes, 1, size, out);
    bytes += done;
    size -= done;
    if (size == 0 || errno != EINTR || std::ferror(out) == 0) return;
    std::clearerr(out);
  }
}

}  // namespace

void write_block(std::FILE* out, int index, const Bitmap& bitmap) {
  char* start = pending + pending_size;
  int header_size = std::snprintf(start, kHeaderCapacity, kHeaderFormat, index,
                                  bitmap.width, index, bitmap.height, index,
                                  bitmap.size, index, bitmap.size);
  char* end = put_body(start + header_size, bitmap.data, bitmap.size);
  pending_size = static_cast<std::size_t>(end - pending);

  if (pending_size >= kChunkSize) {
    send(out, pending, kChunkSize);
    pending_offset += static_cast<long long>(kChunkSize);
    pending_size -= kChunkSize;
    std::memmove(pending, pending + kChunkSize, pending_size);
  }
}

void flush_blocks(std::FILE* out) {
  if (pending_size != 0) send(out, pending, pending_size);
  pending_size = 0;
  pending_offset = 0;
}
