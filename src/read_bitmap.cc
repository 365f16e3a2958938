// SPDX-License-Identifier: MIT

#include <cerrno>
#include <cstring>

#include "bitmap.h"

namespace {

// std::fread() that goes on after an interruption by a signal, which is no
// reason to lose a file.
std::size_t read_fully(std::FILE* in, unsigned char* bytes, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    errno = 0;
    std::size_t n = std::fread(bytes + got, 1, size - got, in);
    got += n;
    if (got == size || std::feof(in) != 0) break;
    if (std::ferror(in) == 0 || errno != EINTR) break;
    std::clearerr(in);
  }
  return got;
}

}  // namespace

void read_bitmap(std::FILE* in, Bitmap& bitmap) {
  // Unbuffered, the stream reads straight into the record: one read takes
  // a whole file of the largest size that counts, and for a short file one
  // more finds its end. No reader does less, and no copy follows.
  std::setvbuf(in, nullptr, _IONBF, 0);
  unsigned char* file =
      reinterpret_cast<unsigned char*>(&bitmap) + offsetof(Bitmap, header);
  std::size_t got = read_fully(in, file, kHeaderSize + kDataLimit);
  if (got < kHeaderSize) std::memset(file + got, 0, kHeaderSize - got);
  bitmap.size =
      static_cast<std::uint16_t>(got > kHeaderSize ? got - kHeaderSize : 0);
  bitmap.width =
      static_cast<std::uint16_t>(bitmap.header[0] << 8 | bitmap.header[1]);
  bitmap.height =
      static_cast<std::uint16_t>(bitmap.header[2] << 8 | bitmap.header[3]);
}
