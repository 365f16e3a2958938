// SPDX-License-Identifier: MIT
// The platform interface on POSIX systems.
//
// The output: the existing file is opened for writing without creating or
// truncating it, so the kernel alone decides, through links, permissions
// and link protection, whether this user may write it. A regular file is
// then replaced by a new one, written beside it and renamed over it once
// complete; anything else (a device, a pipe, /dev/stdout) is written as a
// stream. The new file is unnamed where the system can make one (Linux
// O_TMPFILE) and gets a name only for the rename; elsewhere it is named
// after the output with a leading dot. Where no file can be made beside the
// target, or the rename is refused, the new content is completed in the
// system's temporary directory (or beside the target) and then copied over
// the target in place, with its space reserved first and the signals that
// end the process held back during the copy.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "platform.h"

namespace {

// ---- Descriptors

// A descriptor the program opens never takes the place of standard input,
// output or error, whatever start_program() could do about them: one of
// them is moved above 2 and the low number closed again.
int above_standard(int fd) {
  if (fd < 0 || fd > 2) return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  int saved = errno;
  close(fd);
  errno = saved;
  return moved;
}

int open_at(int dir, const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = openat(dir, path, flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  return above_standard(fd);
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Writes all `size` bytes at `offset` (or at the file position when
// `offset` is negative), going on after interruptions.
bool write_all(int fd, const char* bytes, std::size_t size, off_t offset) {
  while (size > 0) {
    ssize_t n =
        offset < 0 ? write(fd, bytes, size) : pwrite(fd, bytes, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
    if (offset >= 0) offset += n;
  }
  return true;
}

// Reads up to `size` bytes at `offset`; returns how many, or -1.
ssize_t read_at(int fd, char* bytes, std::size_t size, off_t offset) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n =
        pread(fd, bytes + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

// ---- Signals

// Set by start_program() when the caller left SIGPIPE to end the process.
bool sigpipe_ends_process = false;

// Every signal whose default action ends the process, but SIGKILL and
// SIGSTOP, which cannot be caught.
sigset_t ending_signals;

void fill_ending_signals() {
  static bool filled = false;
  if (filled) return;
  filled = true;
  sigemptyset(&ending_signals);
  for (int number : {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS,
                     SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM,
                     SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS})
    sigaddset(&ending_signals, number);
#if defined(SIGPOLL)
  sigaddset(&ending_signals, SIGPOLL);
#endif
#if defined(SIGPWR)
  sigaddset(&ending_signals, SIGPWR);
#endif
#if defined(SIGSTKFLT)
  sigaddset(&ending_signals, SIGSTKFLT);
#endif
#if defined(SIGEMT)
  sigaddset(&ending_signals, SIGEMT);
#endif
#if defined(SIGLOST)
  sigaddset(&ending_signals, SIGLOST);
#endif
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int number = SIGRTMIN, last = SIGRTMAX; number <= last; ++number)
    sigaddset(&ending_signals, number);
#endif
}

// The system's side of one output.
// `target_fd`: the existing file, opened for writing, or -1 for a new one.
// `stream`: the target is not a regular file and is written as it goes.
// `temp_fd`: the new content; `temp_dir_fd` is the directory it is in, and
//   `temp_dir` that directory as a path.
// `rename_dir_fd`, `final_name`: where the rename puts it, when it may be
//   tried (the temporary is in that directory); `in_place`: the content is
//   to be copied over the target instead.
// `temp_path`, `temp_named`: the temporary's path while it has a name.
// `created`, `created_path`, `created_live`: the target was created by
//   following a dangling link, and is removed again if the output fails.
// The signal handler reads `temp_path` while `temp_named` is set and
// `created_path` while `created_live` is: both are set and cleared with the
// ending signals held back, so there is no moment when a file exists and the
// handler does not know it.
struct Registered {
  Registered* next = nullptr;
  // For the removal alone; the handler only follows `next`.
  Registered* previous = nullptr;
  char temp_path[PATH_MAX + NAME_MAX + 2];
  volatile sig_atomic_t temp_named = 0;
  char created_path[PATH_MAX];
  volatile sig_atomic_t created_live = 0;
};

// Every output not yet ended, newest first; changed with the ending signals
// held back.
Registered* volatile registered = nullptr;

// Removes every temporary, and every file created for an output that did
// not complete: on exit and from the signal handler, so only calls that are
// safe in one.
void remove_temporaries() {
  for (Registered* entry = registered; entry != nullptr; entry = entry->next) {
    if (entry->temp_named != 0) unlink(entry->temp_path);
    if (entry->created_live != 0) unlink(entry->created_path);
  }
}

// Removes the temporaries, then lets the signal end the process as it
// would have without the handler, so callers still see it: the signal is
// held back while the handler runs and arrives as soon as it returns.
void on_ending_signal(int number) {
  remove_temporaries();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
  raise(number);
}

// SIGPIPE from a write of the program's own to a pipe nobody reads costs
// the messages, not bitmap.inc: the write fails with EPIPE, the run goes on
// and end_by_broken_pipe() ends it by the signal once the output is in
// place. A SIGPIPE that another process sends ends the run as any other
// signal does.
void on_sigpipe(int number, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code == SI_USER && info->si_pid == getpid())
    return;
  on_ending_signal(number);
}

void catch_ending_signals() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  struct sigaction action {};
  action.sa_handler = on_ending_signal;
  action.sa_mask = ending_signals;
  action.sa_flags = SA_RESTART;
  for (int number = 1; number < NSIG; ++number) {
    if (sigismember(&ending_signals, number) != 1) continue;
    if (number == SIGPIPE && sigpipe_ends_process) continue;
    // Only a signal left to its default action is taken over. One the
    // caller chose to ignore stays ignored: with SIGXFSZ ignored, the
    // failing write itself reports the trouble. One with a handler of its
    // own (a fuzzer's timer, a test framework's) keeps it. One call sets
    // and reads back; the rare other one is set back.
    struct sigaction previous {};
    if (sigaction(number, &action, &previous) == 0 &&
        ((previous.sa_flags & SA_SIGINFO) != 0 ||
         previous.sa_handler != SIG_DFL))
      sigaction(number, &previous, nullptr);
  }
}

// Holds back the ending signals until as many release_signals() as holds.
sigset_t saved_mask;
int hold_depth = 0;
void hold_signals() {
  if (hold_depth++ == 0) sigprocmask(SIG_BLOCK, &ending_signals, &saved_mask);
}
void release_signals() {
  if (hold_depth > 0 && --hold_depth == 0)
    sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
}
// ---- The output

}  // namespace

struct OutputFile {
  Registered live;
  int target_fd = -1;
  bool stream = false;
  int temp_fd = -1;
  int temp_dir_fd = -1;
  int rename_dir_fd = -1;
  bool in_place = false;
  char final_name[NAME_MAX + 1];
  char output_name[PATH_MAX];
  char temp_dir[PATH_MAX];
  bool created = false;
  struct stat target_status {};
  off_t written = 0;
  off_t reserved = 0;
  // An existing file that is kept when unchanged is read as the new bytes
  // come: `old_fd` reads it, and while `matching` every byte so far equals
  // its own. While `deferred` no temporary is made: the bytes so far are
  // in `pending` (`written` of them), made a temporary at the first that
  // differs, or when the memory for them runs out; or, written at once as
  // lasting bytes, in the caller's `held`.
  int old_fd = -1;
  bool matching = false;
  bool deferred = false;
  const char* held = nullptr;
  char* pending = nullptr;
  std::size_t pending_capacity = 0;
};

namespace {

bool copy_string(char* to, std::size_t capacity, const char* from) {
  std::size_t length = std::strlen(from);
  if (length >= capacity) return false;
  std::memcpy(to, from, length + 1);
  return true;
}

// Splits `path` into its directory, opened and as a path in `dir`, and its
// last component.
int open_parent(const char* path, char* dir, char* base) {
  const char* slash = std::strrchr(path, '/');
  const char* last = slash == nullptr ? path : slash + 1;
  if (!copy_string(base, NAME_MAX + 1, last) || *base == '\0') {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::size_t length = slash == nullptr ? 1
                       : slash == path  ? 1
                                       : static_cast<std::size_t>(slash - path);
  if (slash == nullptr) {
    dir[0] = '.';
  } else {
    std::memcpy(dir, path, length);
  }
  dir[length] = '\0';
  return open_at(AT_FDCWD, dir, O_RDONLY | O_DIRECTORY, 0);
}

// A directory that takes new names but never lets one go (chattr +a on
// Linux) would keep every named temporary.
bool append_only(int dir_fd) {
#if defined(__linux__) && defined(FS_IOC_GETFLAGS)
  int flags = 0;
  if (ioctl(dir_fd, FS_IOC_GETFLAGS, &flags) == 0)
    return (flags & FS_APPEND_FL) != 0;
#else
  (void)dir_fd;
#endif
  return false;
}

// The temporary's name for `base`: a leading dot, so that `vornix *` does
// not take it up, the target's name cut to fit the directory's longest
// name, and a random suffix.
void make_temp_name(int dir_fd, const char* base, char* name) {
  constexpr char kSuffix[] = ".vornix-";
  constexpr std::size_t kRandom = 6;
  long name_max = fpathconf(dir_fd, _PC_NAME_MAX);
  if (name_max <= 0 || name_max > NAME_MAX) name_max = NAME_MAX;
  std::size_t room =
      static_cast<std::size_t>(name_max) - 1 - (sizeof kSuffix - 1) - kRandom;
  std::size_t length = std::strlen(base);
  if (length > room) length = room;
  static unsigned long long state = 0;
  if (state == 0) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    state = static_cast<unsigned long long>(now.tv_nsec) ^
            (static_cast<unsigned long long>(now.tv_sec) << 20) ^
            (static_cast<unsigned long long>(getpid()) << 40);
  }
  char* at = name;
  *at++ = '.';
  std::memcpy(at, base, length);
  at += length;
  std::memcpy(at, kSuffix, sizeof kSuffix - 1);
  at += sizeof kSuffix - 1;
  constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (std::size_t i = 0; i < kRandom; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    *at++ = kLetters[(state >> 33) % (sizeof kLetters - 1)];
  }
  *at = '\0';
}

// Records the named temporary `name` in the directory `temp_dir` for the
// signal handler, which needs a path.
bool note_temp_path(OutputFile& file, const char* name) {
  int size = std::snprintf(file.live.temp_path, sizeof file.live.temp_path,
                           "%s/%s", file.temp_dir, name);
  return size > 0 &&
         static_cast<std::size_t>(size) < sizeof file.live.temp_path;
}

// Creates a new, empty temporary in `dir_fd` with `mode` (which the umask
// or the directory's default ACL then narrows, as for any new file) and
// returns its descriptor, opened for reading and writing, or -1 with errno
// set. It has no name where the system can make one so (Linux O_TMPFILE).
int create_temp(OutputFile& file, int dir_fd, const char* base, mode_t mode) {
#if defined(O_TMPFILE)
  int fd = open_at(dir_fd, ".", O_TMPFILE | O_RDWR, mode);
  if (fd >= 0) {
    // Linking it into place at the end needs /proc (or a privilege).
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    if (access(link, F_OK) == 0) return fd;
    close(fd);
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL &&
             errno != ENOENT) {
    return -1;
  }
#endif
  char name[NAME_MAX + 1];
  for (int attempt = 0; attempt < 100; ++attempt) {
    make_temp_name(dir_fd, base, name);
    hold_signals();
    fd = open_at(dir_fd, name, O_RDWR | O_CREAT | O_EXCL, mode);
    if (fd >= 0) {
      if (note_temp_path(file, name)) {
        file.live.temp_named = 1;
      } else {
        unlinkat(dir_fd, name, 0);
        close(fd);
        fd = -1;
        errno = ENAMETOOLONG;
      }
    }
    int saved = errno;
    release_signals();
    errno = saved;
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void remove_named_temp(OutputFile& file) {
  if (file.live.temp_named == 0) return;
  hold_signals();
  unlink(file.live.temp_path);
  file.live.temp_named = 0;
  release_signals();
}

// The system's directory for temporary files.
int open_system_temp_dir(OutputFile& file) {
  const char* dir = getenv("TMPDIR");
  if (dir == nullptr || dir[0] != '/') dir = "/tmp";
  if (!copy_string(file.temp_dir, sizeof file.temp_dir, dir)) return -1;
  return open_at(AT_FDCWD, dir, O_RDONLY | O_DIRECTORY, 0);
}

// Makes the temporary for the existing regular file `target_fd`: beside
// it, where it will be renamed into place, when the directory takes new
// files and lets them go; in the system's temporary directory otherwise,
// to be copied in place.
bool open_temp_for_existing(OutputFile& file, const char* name) {
  mode_t mode = file.target_status.st_mode & 0777;
  // The name the kernel opened, through every link; only used when it still
  // names the file the kernel opened.
  char real[PATH_MAX];
  struct stat status {};
  if (realpath(name, real) != nullptr && stat(real, &status) == 0 &&
      status.st_dev == file.target_status.st_dev &&
      status.st_ino == file.target_status.st_ino) {
    file.rename_dir_fd = open_parent(real, file.temp_dir, file.final_name);
    if (file.rename_dir_fd >= 0 && !append_only(file.rename_dir_fd)) {
      file.temp_fd =
          create_temp(file, file.rename_dir_fd, file.final_name, mode);
      if (file.temp_fd >= 0) {
        file.temp_dir_fd = fcntl(file.rename_dir_fd, F_DUPFD_CLOEXEC, 3);
        return file.temp_dir_fd >= 0;
      }
    }
    close_fd(file.rename_dir_fd);
    file.final_name[0] = '\0';
  }
  file.temp_dir_fd = open_system_temp_dir(file);
  if (file.temp_dir_fd < 0) return false;
  const char* slash = std::strrchr(name, '/');
  file.temp_fd = create_temp(file, file.temp_dir_fd,
                             slash == nullptr ? name : slash + 1, 0600);
  return file.temp_fd >= 0;
}

// Readies the comparison with the existing regular file `name` that an
// output kept when unchanged replaces: true when it can be read, and so no
// temporary is needed before a byte differs.
bool defer_temp(OutputFile& file, const char* name) {
  int fd = open_at(AT_FDCWD, name, O_RDONLY, 0);
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0 ||
      status.st_dev != file.target_status.st_dev ||
      status.st_ino != file.target_status.st_ino) {
    close_fd(fd);
    return false;
  }
  file.old_fd = fd;
  file.matching = true;
  file.deferred = true;
  return true;
}

bool open_output(OutputFile& file, const char* name, bool keep_unchanged) {
  int fd = open_at(AT_FDCWD, name, O_WRONLY, 0);
  if (fd < 0 && errno == ENOENT) {
    struct stat link_status {};
    if (lstat(name, &link_status) != 0) {
      // A new file, made under its final name only once complete, with
      // what the system gives any new file.
      if (errno != ENOENT) return false;
      file.rename_dir_fd = open_parent(name, file.temp_dir, file.final_name);
      if (file.rename_dir_fd < 0) return false;
      file.temp_fd =
          create_temp(file, file.rename_dir_fd, file.final_name, 0666);
      if (file.temp_fd < 0) return false;
      file.temp_dir_fd = fcntl(file.rename_dir_fd, F_DUPFD_CLOEXEC, 3);
      return file.temp_dir_fd >= 0;
    }
    // A link to nothing: the file it names is created as writing through
    // the link would create it, and removed again if the output fails.
    hold_signals();
    fd = open_at(AT_FDCWD, name, O_WRONLY | O_CREAT, 0666);
    if (fd >= 0) {
      file.created = realpath(name, file.live.created_path) != nullptr;
      file.live.created_live = file.created ? 1 : 0;
    }
    release_signals();
    if (fd >= 0 && !file.created) {
      close(fd);
      return false;
    }
  }
  if (fd < 0) return false;
  file.target_fd = fd;
  if (fstat(fd, &file.target_status) != 0) return false;
  if (!S_ISREG(file.target_status.st_mode)) {
    file.stream = true;
    return true;
  }
  if (keep_unchanged && !file.created && defer_temp(file, name)) return true;
  return open_temp_for_existing(file, name);
}

// Reserves space for the temporary as it grows, doubling up to steps of
// 8 MiB: a file whose blocks are still to be allocated when it is renamed
// over an older one is first written out by ext4, which stalls the rename;
// reserved ahead, they are allocated as the file grows. A small run reserves
// a block or two and has nothing to give back at the end.
void reserve_ahead(OutputFile& file, off_t size) {
#if defined(__linux__)
  if (size <= file.reserved) return;
  constexpr off_t kBlock = 4096;
  constexpr off_t kMaxStep = 8 << 20;
  off_t step = file.reserved < kMaxStep ? file.reserved : kMaxStep;
  off_t end = size > file.reserved + step ? size : file.reserved + step;
  end = (end + kBlock - 1) / kBlock * kBlock;
  fallocate(file.temp_fd, FALLOC_FL_KEEP_SIZE, file.reserved,
            end - file.reserved);
  file.reserved = end;
#else
  (void)file;
  (void)size;
#endif
}

// The memory all outputs together may hold for the bytes of an unchanged
// file; beyond it an output is written to its temporary as it comes, and
// still compared.
constexpr std::size_t kPendingLimit = std::size_t{64} << 20;
std::size_t pending_total = 0;

void free_pending(OutputFile& file) {
  file.held = nullptr;
  if (file.pending == nullptr) return;
  std::free(file.pending);
  pending_total -= file.pending_capacity;
  file.pending = nullptr;
  file.pending_capacity = 0;
}

// Keeps `size` more bytes in `pending`; false when the memory for them is
// not there.
bool keep_pending(OutputFile& file, const char* bytes, std::size_t size) {
  const std::size_t need = static_cast<std::size_t>(file.written) + size;
  if (need > file.pending_capacity) {
    std::size_t capacity =
        file.pending_capacity < 4096 ? 4096 : file.pending_capacity;
    while (capacity < need) capacity *= 2;
    if (pending_total - file.pending_capacity + capacity > kPendingLimit)
      return false;
    void* grown = std::realloc(file.pending, capacity);
    if (grown == nullptr) return false;
    if (file.held != nullptr) {
      std::memcpy(grown, file.held, static_cast<std::size_t>(file.written));
      file.held = nullptr;
    }
    pending_total += capacity - file.pending_capacity;
    file.pending = static_cast<char*>(grown);
    file.pending_capacity = capacity;
  }
  std::memcpy(file.pending + file.written, bytes, size);
  return true;
}

// True when the old file holds `bytes` at `at`.
bool old_file_holds(const OutputFile& file, const char* bytes, std::size_t size,
                    off_t at) {
  static char theirs[1 << 16];
  while (size > 0) {
    const std::size_t step = size < sizeof theirs ? size : sizeof theirs;
    if (read_at(file.old_fd, theirs, step, at) != static_cast<ssize_t>(step) ||
        std::memcmp(bytes, theirs, step) != 0)
      return false;
    bytes += step;
    size -= step;
    at += static_cast<off_t>(step);
  }
  return true;
}

// Makes the temporary of a deferred output and writes the bytes kept so
// far into it.
bool end_deferral(OutputFile& file) {
  if (!file.deferred) return true;
  if (!open_temp_for_existing(file, file.output_name)) return false;
  file.deferred = false;
  const std::size_t size = static_cast<std::size_t>(file.written);
  reserve_ahead(file, file.written);
  const bool written = write_all(
      file.temp_fd, file.held != nullptr ? file.held : file.pending, size, 0);
  free_pending(file);
  return written;
}

// True when the file `fd` holds exactly the bytes of the temporary.
bool same_content(const OutputFile& file, int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || status.st_size != file.written) return false;
  static char ours[1 << 16];
  static char theirs[1 << 16];
  for (off_t at = 0; at < file.written;) {
    ssize_t n = read_at(file.temp_fd, ours, sizeof ours, at);
    if (n <= 0 || read_at(fd, theirs, static_cast<std::size_t>(n), at) != n ||
        std::memcmp(ours, theirs, static_cast<std::size_t>(n)) != 0)
      return false;
    at += n;
  }
  char extra;
  return read_at(fd, &extra, 1, file.written) == 0;
}

// Copies the complete temporary over the target in place. Beyond the size
// limit nothing is touched; the space is reserved before the old content is
// cut, so a full disk leaves it as it was. The caller holds the signals back.
bool copy_in_place(OutputFile& file) {
  if (file.target_fd < 0) return false;
  struct rlimit limit {};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<unsigned long long>(file.written) > limit.rlim_cur) {
    errno = EFBIG;
    return false;
  }
  bool reserved_ahead = false;
#if defined(__linux__)
  if (file.written > 0 &&
      fallocate(file.target_fd, FALLOC_FL_KEEP_SIZE, 0, file.written) != 0) {
    if (errno == ENOSPC || errno == EDQUOT || errno == EIO) return false;
  } else {
    reserved_ahead = true;
  }
#endif
  // Where the file system takes no reservation, the free space is asked:
  // the blocks the file holds now and those free must take the new content.
  struct statvfs space {};
  if (!reserved_ahead && fstatvfs(file.target_fd, &space) == 0 &&
      static_cast<unsigned long long>(space.f_bavail) * space.f_frsize +
              static_cast<unsigned long long>(file.target_status.st_blocks) *
                  512 <
          static_cast<unsigned long long>(file.written)) {
    errno = ENOSPC;
    return false;
  }
  static char buffer[1 << 20];
  for (off_t at = 0; at < file.written;) {
    ssize_t n = read_at(file.temp_fd, buffer, sizeof buffer, at);
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    if (!write_all(file.target_fd, buffer, static_cast<std::size_t>(n), at))
      return false;
    at += n;
  }
  return ftruncate(file.target_fd, file.written) == 0;
}

// Links the unnamed temporary into its directory as `name`.
bool link_unnamed(const OutputFile& file, const char* name) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", file.temp_fd);
  return linkat(AT_FDCWD, link, file.temp_dir_fd, name, AT_SYMLINK_FOLLOW) == 0;
}

// Gives the unnamed temporary a name in its directory, for the rename.
bool name_temp(OutputFile& file) {
  char name[NAME_MAX + 1];
  for (int attempt = 0; attempt < 100; ++attempt) {
    make_temp_name(file.temp_dir_fd, file.final_name, name);
    if (!note_temp_path(file, name)) return false;
    hold_signals();
    bool linked = link_unnamed(file, name);
    if (linked) file.live.temp_named = 1;
    int saved = errno;
    release_signals();
    if (linked) return true;
    if (saved != EEXIST) {
      errno = saved;
      return false;
    }
  }
  return false;
}

const char* temp_name_in_dir(const OutputFile& file) {
  const char* slash = std::strrchr(file.live.temp_path, '/');
  return slash == nullptr ? file.live.temp_path : slash + 1;
}

// A program that holds many outputs at once needs as many descriptors: when
// they run out, the soft limit is raised to the hard one, once. Returns true
// when it was raised.
bool raise_descriptor_limit() {
  static bool raised = false;
  if (raised) return false;
  raised = true;
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
    return false;
  limit.rlim_cur = limit.rlim_max;
  return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// The first output lives in static storage and the others come from
// malloc() (not operator new: the program uses nothing else of the C++
// runtime, whose allocator would bring its exception handling along). A
// program that writes one file, as vornix does, allocates nothing.
alignas(OutputFile) unsigned char first_slot[sizeof(OutputFile)];
bool first_slot_taken = false;

void* allocate_output() {
  if (first_slot_taken) return std::malloc(sizeof(OutputFile));
  first_slot_taken = true;
  return first_slot;
}

void free_output(OutputFile* file) {
  file->~OutputFile();
  if (static_cast<void*>(file) == first_slot) {
    first_slot_taken = false;
  } else {
    std::free(file);
  }
}

}  // namespace
void start_program(int& /*argc*/, char**& /*argv*/) {
  // A closed standard descriptor is taken by /dev/null opened the wrong way
  // round, or where that cannot be opened by the wrong end of a pipe, so
  // that using it fails as using the closed descriptor would have.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null_fd = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (null_fd < 0) {
      int ends[2];
      if (pipe(ends) != 0) continue;
      int wrong = fd == 0 ? ends[1] : ends[0];
      int other = fd == 0 ? ends[0] : ends[1];
      if (wrong != fd) {
        dup2(wrong, fd);
        close(wrong);
      }
      if (other != fd) close(other);
      continue;
    }
    if (null_fd != fd) {
      dup2(null_fd, fd);
      close(null_fd);
    }
  }
  fill_ending_signals();
  struct sigaction previous {};
  sigaction(SIGPIPE, nullptr, &previous);
  if (previous.sa_handler == SIG_DFL) {
    struct sigaction action {};
    action.sa_sigaction = on_sigpipe;
    action.sa_mask = ending_signals;
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    sigpipe_ends_process = sigaction(SIGPIPE, &action, nullptr) == 0;
  }
}

std::FILE* open_file(const char* name, const char* mode) {
  int flags = O_RDONLY;
  if (mode[0] == 'w') flags = O_WRONLY | O_CREAT | O_TRUNC;
  if (mode[0] == 'a') flags = O_WRONLY | O_CREAT | O_APPEND;
  if (std::strchr(mode, '+') != nullptr)
    flags = (flags & ~(O_RDONLY | O_WRONLY)) | O_RDWR;
  int fd = open_at(AT_FDCWD, name, flags, 0666);
  if (fd < 0) return nullptr;
  // Not across an exec: there is none.
  std::FILE* file = fdopen(fd, mode);
  if (file == nullptr) close(fd);
  return file;
}

void end_by_broken_pipe() {
  if (!sigpipe_ends_process) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
  raise(SIGPIPE);
}

void hold_ending_signals() {
  fill_ending_signals();
  hold_signals();
}

void release_ending_signals() { release_signals(); }

// Text and bytes are written alike here.
OutputFile* open_output_file(const char* name, OutputMode mode,
                             bool keep_unchanged) {
  // Also when start_program() did not run (the tests call in directly).
  fill_ending_signals();
  catch_ending_signals();
  static bool cleanup_on_exit = false;
  if (!cleanup_on_exit) cleanup_on_exit = std::atexit(remove_temporaries) == 0;
  void* memory = allocate_output();
  if (memory == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  auto* file = new (memory) OutputFile;
  file->live.temp_path[0] = '\0';
  file->live.created_path[0] = '\0';
  file->final_name[0] = '\0';
  file->temp_dir[0] = '\0';
  hold_signals();
  file->live.next = registered;
  if (registered != nullptr) registered->previous = &file->live;
  registered = &file->live;
  release_signals();
  if (!copy_string(file->output_name, sizeof file->output_name, name)) {
    close_output_file(file);
    errno = ENAMETOOLONG;
    return nullptr;
  }
  if (!open_output(*file, name, keep_unchanged)) {
    int saved = errno;
    close_output_file(file);
    if (saved == EMFILE && raise_descriptor_limit())
      return open_output_file(name, mode, keep_unchanged);
    errno = saved;
    return nullptr;
  }
  return file;
}

bool write_output_file(OutputFile& file, const char* bytes, std::size_t size,
                       bool lasting) {
  if (file.stream) return write_all(file.target_fd, bytes, size, -1);
  if (file.matching) {
    file.matching = old_file_holds(file, bytes, size, file.written);
  }
  if (file.deferred) {
    if (file.matching && lasting && file.written == 0) {
      file.held = bytes;
      file.written = static_cast<off_t>(size);
      return true;
    }
    if (file.matching && keep_pending(file, bytes, size)) {
      file.written += static_cast<off_t>(size);
      return true;
    }
    if (!end_deferral(file)) return false;
  }
  reserve_ahead(file, file.written + static_cast<off_t>(size));
  if (!write_all(file.temp_fd, bytes, size, file.written)) return false;
  file.written += static_cast<off_t>(size);
  return true;
}

OutputResult ready_output_file(OutputFile& file, bool keep_unchanged) {
  if (file.stream) return OutputResult::kReplaced;
  // What was reserved past the end is given back.
  if (file.reserved - file.written >= 4096 &&
      ftruncate(file.temp_fd, file.written) != 0)
    return OutputResult::kFailed;
  bool replaces = file.target_fd >= 0 && !file.created;
  if (file.old_fd >= 0) {
    // Compared as written: unchanged when the old file ends here too and
    // its name still gives the file the kernel opened for writing.
    struct stat old_status {};
    struct stat named {};
    if (file.matching && fstat(file.old_fd, &old_status) == 0 &&
        old_status.st_size == file.written &&
        stat(file.output_name, &named) == 0 &&
        named.st_dev == file.target_status.st_dev &&
        named.st_ino == file.target_status.st_ino) {
      free_pending(file);
      remove_named_temp(file);
      close_fd(file.temp_fd);
      return OutputResult::kUnchanged;
    }
    if (!end_deferral(file)) return OutputResult::kFailed;
  } else if (keep_unchanged && replaces) {
    // The name read again must give the file the kernel opened for writing.
    int reader = open_at(AT_FDCWD, file.output_name, O_RDONLY, 0);
    struct stat status {};
    bool same = reader >= 0 && fstat(reader, &status) == 0 &&
                status.st_dev == file.target_status.st_dev &&
                status.st_ino == file.target_status.st_ino &&
                same_content(file, reader);
    close_fd(reader);
    if (same) {
      remove_named_temp(file);
      close_fd(file.temp_fd);
      return OutputResult::kUnchanged;
    }
  }
  file.in_place = file.rename_dir_fd < 0;
  if (!file.in_place && file.target_fd >= 0) {
    // A replaced file keeps its permission bits.
    if (replaces &&
        fchmod(file.temp_fd, file.target_status.st_mode & 07777) != 0)
      return OutputResult::kFailed;
    // The rename needs a name; where none can be given, the content is
    // copied in place.
    if (file.live.temp_named == 0 && !name_temp(file)) file.in_place = true;
  }
  return OutputResult::kReplaced;
}

bool place_output_file(OutputFile& file) {
  if (file.stream) {
    int fd = file.target_fd;
    file.target_fd = -1;
    return close(fd) == 0 || errno == EINTR;
  }
  hold_signals();
  bool done = false;
  bool in_place = file.in_place;
  if (!in_place) {
    // A new file gets its name straight away where it has none yet: no
    // rename, so also a directory that lets no name go takes it.
    if (file.target_fd < 0 && file.live.temp_named == 0 &&
        link_unnamed(file, file.final_name)) {
      done = true;
    } else if (file.live.temp_named != 0 || name_temp(file)) {
      if (renameat(file.temp_dir_fd, temp_name_in_dir(file), file.rename_dir_fd,
                   file.final_name) == 0) {
        file.live.temp_named = 0;
        done = true;
      } else if (file.target_fd >= 0 && (errno == EBUSY || errno == EPERM ||
                                         errno == EXDEV || errno == EACCES)) {
        // A bind-mounted file, another user's file in a sticky directory:
        // the file is written in place instead.
        in_place = true;
      }
    } else if (file.target_fd >= 0) {
      in_place = true;
    }
  }
  bool copied = false;
  if (in_place && !done) done = copied = copy_in_place(file);
  int error = errno;
  remove_named_temp(file);
  // A target this run created now holds the output.
  if (done) {
    file.live.created_live = 0;
    file.created = false;
  }
  release_signals();
  // Only a file written in place can still report a lost write on closing.
  if (copied) {
    done = close(file.target_fd) == 0 || errno == EINTR;
    error = errno;
    file.target_fd = -1;
  }
  errno = error;
  return done;
}

void close_output_file(OutputFile* file) {
  if (file == nullptr) return;
  int saved = errno;
  hold_signals();
  if (file->live.temp_named != 0) unlink(file->live.temp_path);
  file->live.temp_named = 0;
  if (file->live.created_live != 0) unlink(file->live.created_path);
  file->live.created_live = 0;
  Registered* next = file->live.next;
  Registered* previous = file->live.previous;
  if (next != nullptr) next->previous = previous;
  if (previous != nullptr) {
    previous->next = next;
  } else if (registered == &file->live) {
    registered = next;
  }
  release_signals();
  close_fd(file->target_fd);
  close_fd(file->old_fd);
  free_pending(*file);
  close_fd(file->temp_fd);
  close_fd(file->temp_dir_fd);
  close_fd(file->rename_dir_fd);
  free_output(file);
  errno = saved;
}

bool lock_for_process(const char* name, void (*waiting)(const char* name)) {
  // The descriptor stays open, and the lock held, until the process ends.
  // flock() locks a file opened for reading too: a lock file this user may
  // not write (another user's, in a shared directory) still serialises.
  int fd = open_at(AT_FDCWD, name, O_RDWR | O_CREAT, 0666);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    int refused = errno;
    fd = open_at(AT_FDCWD, name, O_RDONLY, 0);
    // No lock file, and none may be made: the reason is the refusal.
    if (fd < 0 && errno == ENOENT) errno = refused;
  }
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno == EWOULDBLOCK) {
    if (waiting != nullptr) waiting(name);
    int status;
    do {
      status = flock(fd, LOCK_EX);
    } while (status != 0 && errno == EINTR);
    if (status == 0) return true;
  }
  int saved = errno;
  close(fd);
  errno = saved;
  return false;
}

bool same_existing_file(const char* a, const char* b) {
  struct stat first;
  struct stat second;
  if (stat(a, &first) != 0 || stat(b, &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void ready_memory(void* memory, std::size_t size) {
#if defined(MADV_POPULATE_WRITE)
  // madvise() takes whole pages: those wholly inside the bytes.
  const long page_size = sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return;
  const auto page = static_cast<std::size_t>(page_size);
  const std::size_t skip =
      (page - reinterpret_cast<std::uintptr_t>(memory) % page) % page;
  if (size <= skip || (size - skip) / page == 0) return;
  madvise(static_cast<char*>(memory) + skip, (size - skip) / page * page,
          MADV_POPULATE_WRITE);
#else
  (void)memory;
  (void)size;
#endif
}

std::string absolute_path(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string dir(256, '\0');
  while (getcwd(dir.data(), dir.size()) == nullptr) {
    if (errno != ERANGE) return "";
    dir.resize(dir.size() * 2);
  }
  dir.resize(std::strlen(dir.c_str()));
  return dir + (dir == "/" ? "" : "/") + path;
}
