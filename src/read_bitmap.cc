#include <cerrno>
#include <cstring>

#include "bitmap.h"

namespace {

// std::fread() that goes on after an interruption by a signal, which is no
// reason to lose a file.
std::size_t read_fully(std::FILE* in, void* to, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(to);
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
  unsigned char header[kHeaderSize] = {};

  read_fully(in, header, sizeof header);
  std::size_t size = read_fully(in, bitmap.data, sizeof bitmap.data);
  // The data past `size` is zero already up to where the record's previous
  // file reached, so only that stretch needs clearing: for a run of small
  // files this spares a 32 KiB clear per file.
  std::size_t previous = bitmap.size;
  if (previous > size) std::memset(bitmap.data + size, 0, previous - size);
  bitmap.size = static_cast<std::uint16_t>(size);

  bitmap.width = static_cast<std::uint16_t>(header[0] << 8 | header[1]);
  bitmap.height = static_cast<std::uint16_t>(header[2] << 8 | header[3]);
}
