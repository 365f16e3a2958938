// SPDX-License-Identifier: MIT
// The platform interface on POSIX systems.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform.h"

namespace {

// The output in progress. The program has one thread and one output, so
// its state lives here rather than in a record the driver would carry.
// The signal handler reads `temp_path` only while `temp_live` is set: from
// the creation of the temporary until it is renamed or removed.
char target_path[PATH_MAX];
char temp_path[PATH_MAX + 32];
volatile sig_atomic_t temp_live = 0;
std::FILE* output = nullptr;
bool in_place = false;
long long reserved = 0;

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};

// Removes the temporary, then lets the signal end the process as it would
// have without the handler, so callers still see it.
void on_fatal_signal(int signal_number) {
  if (temp_live != 0) unlink(temp_path);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
}

void catch_fatal_signals() {
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kCleanupSignals)
    sigaddset(&action.sa_mask, signal_number);
  action.sa_flags = SA_RESTART;
  for (int signal_number : kCleanupSignals) {
    struct sigaction previous {};
    sigaction(signal_number, nullptr, &previous);
    // A signal the caller chose to ignore stays ignored: with SIGPIPE or
    // SIGXFSZ ignored, the failing write itself reports the trouble.
    if (previous.sa_handler != SIG_IGN)
      sigaction(signal_number, &action, nullptr);
  }
}

// Reserves `length` bytes from `offset` for fd without changing its size.
// A file whose blocks are still to be allocated when it is renamed over an
// older one is first written out by ext4, which stalls the rename; reserved
// ahead on Linux, they are allocated as the file grows. Elsewhere there is
// nothing to gain, and nothing is done.
void reserve_space(int fd, long long offset, long long length) {
#if defined(__linux__)
  fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
            static_cast<off_t>(length));
#else
  (void)fd;
  (void)offset;
  (void)length;
#endif
}

bool copy_string(char* to, std::size_t capacity, const char* from) {
  std::size_t length = std::strlen(from);
  if (length >= capacity) return false;
  std::memcpy(to, from, length + 1);
  return true;
}

// Follows the symbolic links from `name` to the path they finally name, which
// need not exist. Returns false when the chain is too long, loops, or cannot
// be read; the caller then writes in place and lets the open report it.
bool resolve_links(const char* name, char* path) {
  if (!copy_string(path, PATH_MAX, name)) return false;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat status {};
    if (lstat(path, &status) != 0 || !S_ISLNK(status.st_mode)) return true;
    char link[PATH_MAX];
    ssize_t length = readlink(path, link, sizeof link - 1);
    if (length < 0) return false;
    link[length] = '\0';
    if (link[0] == '/') {
      std::memcpy(path, link, static_cast<std::size_t>(length) + 1);
      continue;
    }
    // A relative link is taken from the directory that holds the link.
    char* slash = std::strrchr(path, '/');
    std::size_t dir_length = slash == nullptr ? 0 : slash + 1 - path;
    if (dir_length + static_cast<std::size_t>(length) >= PATH_MAX) return false;
    std::memcpy(path + dir_length, link, static_cast<std::size_t>(length) + 1);
  }
  return false;
}

mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Creates the temporary beside `target_path` and returns its descriptor, or
// -1 with errno set.
int create_temp() {
  catch_fatal_signals();
  int fd;
  do {
    // mkstemp() fills in the X's, so each try starts from the pattern.
    int length = std::snprintf(temp_path, sizeof temp_path, "%s.vornix-XXXXXX",
                               target_path);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof temp_path) {
      errno = ENAMETOOLONG;
      return -1;
    }
    fd = mkstemp(temp_path);
  } while (fd < 0 && errno == EINTR);
  // Marked only once it is ours: a signal during mkstemp() may leave the
  // temporary behind, but never removes a file of another run.
  if (fd >= 0) temp_live = 1;
  return fd;
}

void remove_temp() {
  temp_live = 0;
  unlink(temp_path);
}

// The writer hands over text in large pieces of its own, so a stream buffer
// would only add a copy.
std::FILE* unbuffered(std::FILE* stream) {
  if (stream != nullptr) std::setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

// Writes `name` itself, as when no replacing is possible.
std::FILE* open_in_place(const char* name) {
  in_place = true;
  copy_string(target_path, sizeof target_path, name);
  output = open_file(name, "w");
  return unbuffered(output);
}

}  // namespace

void start_program(int& /*argc*/, char**& /*argv*/) {
  // A closed standard descriptor would be handed to the next file opened. It
  // is taken by /dev/null opened the wrong way round, so that using it fails
  // as using the closed descriptor would have.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null_fd = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (null_fd >= 0 && null_fd != fd) {
      dup2(null_fd, fd);
      close(null_fd);
    }
  }
}

std::FILE* open_file(const char* name, const char* mode) {
  std::FILE* file;
  do {
    file = std::fopen(name, mode);
  } while (file == nullptr && errno == EINTR);
  return file;
}

std::FILE* begin_output(const char* name) {
  output = nullptr;
  in_place = false;
  reserved = 0;

  if (!resolve_links(name, target_path)) return open_in_place(name);
  struct stat status {};
  bool exists = stat(target_path, &status) == 0;
  if (exists && !S_ISREG(status.st_mode)) return open_in_place(name);
  if (!exists && errno != ENOENT) return open_in_place(name);

  int fd = create_temp();
  if (fd < 0) {
    // A directory that holds a writable bitmap.inc but takes no new files
    // still gets its output, written in place.
    if (errno == EACCES || errno == EPERM || errno == EROFS)
      return open_in_place(name);
    return nullptr;
  }
  fchmod(fd, exists ? status.st_mode & 07777 : new_file_mode());
  output = fdopen(fd, "w");
  if (output == nullptr) {
    close(fd);
    remove_temp();
  }
  return unbuffered(output);
}

void reserve_output(std::FILE* out, long long size) {
  // Only a new temporary gains from it; a file written in place may be a
  // device that takes no reservation and no cutting to length.
  if (out == nullptr || out != output || in_place || size <= reserved) return;
  // The reservation grows with the output, doubling up to steps of 8 MiB:
  // a small run reserves a block or two and has nothing to cut off at the
  // end, a large one makes few calls.
  constexpr long long kBlock = 4096;
  constexpr long long kMaxStep = 8 << 20;
  long long step = reserved < kMaxStep ? reserved : kMaxStep;
  long long end = size > reserved + step ? size : reserved + step;
  end = (end + kBlock - 1) / kBlock * kBlock;
  reserve_space(fileno(out), reserved, end - reserved);
  reserved = end;
}

bool close_output(std::FILE* out) {
  // The last buffer is flushed and checked here, not left to fclose: some C
  // libraries drop a failure of the flush that fclose does.
  bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
  // What was reserved past the last block of the file is given back.
  if (written && reserved > 0) {
    off_t end = lseek(fileno(out), 0, SEEK_CUR);
    if (end < 0 || reserved - end >= 4096)
      written = end >= 0 && ftruncate(fileno(out), end) == 0;
  }
  // Linux closes the descriptor even when close() is interrupted, and the
  // data is with the system by then: only a real failure counts.
  if (std::fclose(out) != 0 && errno != EINTR) written = false;
  if (!written) {
    if (!in_place) {
      remove_temp();
    } else {
      // A half-written include file would look newer than every bitmap to
      // make and Ninja, so a regular one goes, as a compiler's failed
      // output does; a device or a pipe stays.
      struct stat status {};
      if (lstat(target_path, &status) == 0 && S_ISREG(status.st_mode))
        unlink(target_path);
    }
  }
  output = nullptr;
  return written;
}

bool commit_output() {
  if (in_place) return true;
  if (rename(temp_path, target_path) == 0) {
    temp_live = 0;
    return true;
  }
  remove_temp();
  return false;
}
