// The bitmap record and the operations that move it between a bitmap file
// and the include file.
#ifndef VORNIX_BITMAP_H_
#define VORNIX_BITMAP_H_

#include <cstdint>
#include <cstdio>

// A bitmap file starts with a header of this many bytes.
inline constexpr int kHeaderSize = 16;
// At most this many data bytes after the header are used.
inline constexpr int kDataLimit = 32768;

// One bitmap file as read: width and height from its header, and the first
// `size` bytes of `data` hold the data that followed the header.
struct Bitmap {
  std::uint16_t width;
  std::uint16_t height;
  std::uint16_t size;
  unsigned char data[kDataLimit];
};

// Fills `bitmap` from `in`, a stream opened for binary reading and not read
// from yet: reads the header and up to kDataLimit data bytes. A short file
// gives zeros for the header bytes it lacks and a smaller size. The data past
// `size` is left zero, provided it was zero past the record's previous size
// (as in a zero-initialised record, or one this function filled). Reports
// nothing: a read error leaves the stream's error indicator set for the
// caller to check; an interruption by a signal is no error.
void read_bitmap(std::FILE* in, Bitmap& bitmap);

// Appends to `out` the C text for `bitmap` under the name index `index`
// (never negative): a comment banner, the Width, Height and Size
// definitions and the BYTE array. The text is held back and sent in large
// pieces; flush_blocks() sends the rest. One stream at a time, from the
// start of a new file. Reports nothing: a failed write leaves the stream's
// error indicator set for the caller to check, and nothing more is sent.
void write_block(std::FILE* out, int index, const Bitmap& bitmap);

// Sends to `out` what write_block() still holds back, unless a write to it
// has failed, and readies the writer for the next stream. Call it after the
// last block, before closing. Reports as write_block() does.
void flush_blocks(std::FILE* out);

// Writes all `size` bytes of `text` to `out`, going on after an interruption
// by a signal. Reports nothing: a failed write leaves the stream's error
// indicator set, and nothing more is written to a stream that has it set.
void write_text(std::FILE* out, const char* text, std::size_t size);

// The whole program: converts the files named by argv[1] .. argv[argc - 1]
// into "bitmap.inc" in the current directory and returns the exit status.
int run_vornix(int argc, char* argv[]);

#endif  // VORNIX_BITMAP_H_
