// SPDX-License-Identifier: MIT

#include <cstring>

#include "bitmap.h"
#include "block_names.h"
#include "output.h"
#include "put_body.h"

namespace {

// The header, up to the array's opening brace, is these pieces with the
// name index (at least two lowercase hex digits) after each "bitmap" and the
// width, height and size (decimal) where the pieces leave room.
constexpr char kBanner[] =
    "//\n"
    "// BITMAP DEFINITION\n"
    "// this section is auto-generated, do NOT edit.\n"
    "//\n"
    "// - Quennick, 2000\n"
    "\n"
    "#define bitmap";
constexpr char kWidthLabel[] = "Width  ";
constexpr char kDefineLine[] = "\n#define bitmap";
constexpr char kHeightLabel[] = "Height ";
constexpr char kSizeLabel[] = "Size   ";
constexpr char kArrayLine[] = "\n\nBYTE bitmap";
constexpr char kArrayEnd[] = "] =\n{";
// A number takes at most 5 decimal digits (16 bits); the pieces' sizes count
// one NUL each, which leaves room to spare.
constexpr int kIndexDigits = kBlockIndexDigits;
constexpr int kNumberDigits = 5;
constexpr int kHeaderCapacity = sizeof kBanner + sizeof kWidthLabel +
                                sizeof kDefineLine + sizeof kHeightLabel +
                                sizeof kDefineLine + sizeof kSizeLabel +
                                sizeof kArrayLine + 1 + sizeof kArrayEnd +
                                4 * kIndexDigits + 4 * kNumberDigits;

template <std::size_t N>
char* put_text(char* at, const char (&text)[N]) {
  std::memcpy(at, text, N - 1);
  return at + N - 1;
}

char* put_decimal(char* at, unsigned value) {
  char digits[kNumberDigits];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) *at++ = digits[--count];
  return at;
}

char* put_header(char* at, int index, const Bitmap& bitmap) {
  char name[kIndexDigits];
  const auto name_size = static_cast<std::size_t>(
      format_block_index(name, static_cast<unsigned>(index)));
  auto put_name = [&](char* to) {
    std::memcpy(to, name, name_size);
    return to + name_size;
  };
  at = put_text(at, kBanner);
  at = put_text(put_name(at), kWidthLabel);
  at = put_decimal(at, bitmap.width);
  at = put_text(at, kDefineLine);
  at = put_text(put_name(at), kHeightLabel);
  at = put_decimal(at, bitmap.height);
  at = put_text(at, kDefineLine);
  at = put_text(put_name(at), kSizeLabel);
  at = put_decimal(at, bitmap.size);
  at = put_text(at, kArrayLine);
  at = put_name(at);
  *at++ = '[';
  at = put_decimal(at, bitmap.size);
  return put_text(at, kArrayEnd);
}

// The longest block, and what the body's formatter may store past it.
constexpr int kBlockCapacity = kHeaderCapacity + kBodyCapacity + kBodySlack;

// Finished blocks collect here and go out once there is at least kChunkSize
// bytes of them, in one write of all whole pages: large writes at page-
// aligned file offsets cost the kernel least per byte, and what stays
// behind, to be moved to the front, is less than a page. The buffer holds
// one chunk plus the longest block, so a block is always formatted straight
// into it. It lives in zero-filled static storage: a run touches only the
// pages its blocks reach. The program has one thread and one output at a
// time being written, so one buffer serves every call.
constexpr std::size_t kChunkSize = std::size_t{1} << 20;
constexpr std::size_t kPageSize = 4096;
static_assert(kBlockCapacity < static_cast<int>(kChunkSize));
char pending[kChunkSize + kBlockCapacity];
std::size_t pending_size = 0;

}  // namespace

void write_block(Output& out, int index, const Bitmap& bitmap) {
  // After a failed write nothing more goes out, so nothing is formatted.
  if (output_failed(out)) return;
  char* header_end = put_header(pending + pending_size, index, bitmap);
  char* end = put_body(header_end, bitmap.data, bitmap.size);
  pending_size = static_cast<std::size_t>(end - pending);

  if (pending_size >= kChunkSize) {
    std::size_t whole_pages = pending_size / kPageSize * kPageSize;
    write_output(out, pending, whole_pages);
    pending_size -= whole_pages;
    std::memmove(pending, pending + whole_pages, pending_size);
  }
}

void flush_blocks(Output& out) {
  if (pending_size != 0) write_output(out, pending, pending_size);
  pending_size = 0;
}
