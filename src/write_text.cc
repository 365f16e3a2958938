// SPDX-License-Identifier: MIT
#include <cerrno>

#include "write_text.h"

void write_text(std::FILE* out, const char* text, std::size_t size) {
  while (size > 0 && std::ferror(out) == 0) {
    errno = 0;
    std::size_t n = std::fwrite(text, 1, size, out);
    text += n;
    size -= n;
    // An interrupted write has written what it could; the rest is tried
    // again, since a signal is no reason to lose text.
    if (size > 0 && errno == EINTR) std::clearerr(out);
  }
}
