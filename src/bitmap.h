// SPDX-License-Identifier: MIT
// The bitmap record and the operations that move it between a bitmap file
// and the include file.
#ifndef VORNIX_BITMAP_H_
#define VORNIX_BITMAP_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A bitmap file starts with a header of this many bytes.
inline constexpr int kHeaderSize = 16;
// At most this many data bytes after the header are used.
inline constexpr int kDataLimit = 32768;

// One bitmap file as read: width and height from its header, and the first
// `size` bytes of `data` hold the data that followed the header. `header`
// and `data` lie back to back, so that one read takes the whole file.
struct Bitmap {
  std::uint16_t width;
  std::uint16_t height;
  std::uint16_t size;
  unsigned char header[kHeaderSize];
  unsigned char data[kDataLimit];
};
static_assert(offsetof(Bitmap, data) == offsetof(Bitmap, header) + kHeaderSize);

// Fills `bitmap` from `in`, a stream opened for binary reading and not read
// from yet: makes the stream unbuffered and reads the header and up to
// kDataLimit data bytes straight into the record. A short file gives zeros for
// the header bytes it lacks and a smaller size; the data past `size` is
// undefined. Reports nothing: a read error leaves the stream's error indicator
// set for the caller to check; an interruption by a signal is no error.
void read_bitmap(std::FILE* in, Bitmap& bitmap);

struct Output;

// Appends to `out` (output.h) the C text for `bitmap` under the name index
// `index` (never negative): a comment banner, the Width, Height and Size
// definitions and the BYTE array. The text is held back and written in large
// pieces; flush_blocks() writes the rest. Reports nothing: after a failed
// write, output_failed() says so and nothing more is written. The blocks of
// one output are written and flushed before those of the next.
void write_block(Output& out, int index, const Bitmap& bitmap);

// Writes what write_block() still holds back for `out` and readies the
// writer for the next output. Call it after the last block, before the
// commit.
void flush_blocks(Output& out);

#endif  // VORNIX_BITMAP_H_
