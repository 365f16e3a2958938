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
#include <cstdio>
#include <cstring>
#include <initializer_list>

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

// The named temporary, for the signal handler, which removes it while
// `temp_named` is set. Both are set and cleared with the ending signals
// held back, so there is no moment when the file exists and the handler
// does not know it.
char temp_path[PATH_MAX + NAME_MAX + 2];
// The directory of the temporary, as a path.
char temp_dir[PATH_MAX];
volatile sig_atomic_t temp_named = 0;
// The file a dangling link named, created empty by this run, which the
// handler removes while `created_live` is set.
char created_path[PATH_MAX];
volatile sig_atomic_t created_live = 0;

// Removes the named temporary, then lets the signal end the process as it
// would have without the handler, so callers still see it: the signal is
// held back while the handler runs and arrives as soon as it returns.
void on_ending_signal(int number) {
  if (temp_named != 0) unlink(temp_path);
  if (created_live != 0) unlink(created_path);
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

// Holds back the ending signals until release_signals().
sigset_t saved_mask;
void hold_signals() { sigprocmask(SIG_BLOCK, &ending_signals, &saved_mask); }
void release_signals() { sigprocmask(SIG_SETMASK, &saved_mask, nullptr); }

// ---- The output

// One output at a time.
// `target_fd`: the existing file, opened for writing, or -1 for a new one.
// `stream`: the target is not a regular file and is written as it goes.
// `temp_fd`: the new content; `temp_dir_fd` is the directory it is in.
// `rename_dir_fd`, `final_name`: where the rename puts it, when it may be
//   tried (the temporary is in that directory).
// `created`: the target was created by following a dangling link, and is
//   removed again if the output fails.
int target_fd = -1;
bool stream = false;
int temp_fd = -1;
int temp_dir_fd = -1;
int rename_dir_fd = -1;
char final_name[NAME_MAX + 1];
char output_name[PATH_MAX];
bool created = false;
struct stat target_status;
off_t written = 0;
off_t reserved = 0;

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
bool note_temp_path(const char* name) {
  int size =
      std::snprintf(temp_path, sizeof temp_path, "%s/%s", temp_dir, name);
  return size > 0 && static_cast<std::size_t>(size) < sizeof temp_path;
}

// Creates a new, empty temporary in `dir_fd` with `mode` (which the umask
// or the directory's default ACL then narrows, as for any new file) and
// returns its descriptor, opened for reading and writing, or -1 with errno
// set. `unnamed` tells whether it has no name yet.
int create_temp(int dir_fd, const char* base, mode_t mode, bool& unnamed) {
#if defined(O_TMPFILE)
  int fd = open_at(dir_fd, ".", O_TMPFILE | O_RDWR, mode);
  if (fd >= 0) {
    // Linking it into place at the end needs /proc (or a privilege).
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    if (access(link, F_OK) == 0) {
      unnamed = true;
      return fd;
    }
    close(fd);
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL &&
             errno != ENOENT) {
    return -1;
  }
#endif
  unnamed = false;
  char name[NAME_MAX + 1];
  for (int attempt = 0; attempt < 100; ++attempt) {
    make_temp_name(dir_fd, base, name);
    hold_signals();
    fd = open_at(dir_fd, name, O_RDWR | O_CREAT | O_EXCL, mode);
    if (fd >= 0) {
      if (note_temp_path(name)) {
        temp_named = 1;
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

void remove_named_temp() {
  if (temp_named == 0) return;
  hold_signals();
  unlink(temp_path);
  temp_named = 0;
  release_signals();
}

// The system's directory for temporary files.
int open_system_temp_dir() {
  const char* dir = getenv("TMPDIR");
  if (dir == nullptr || dir[0] != '/') dir = "/tmp";
  if (!copy_string(temp_dir, sizeof temp_dir, dir)) return -1;
  return open_at(AT_FDCWD, dir, O_RDONLY | O_DIRECTORY, 0);
}

void reset_output() {
  close_fd(target_fd);
  close_fd(temp_fd);
  close_fd(temp_dir_fd);
  close_fd(rename_dir_fd);
  stream = false;
  final_name[0] = '\0';
  created_live = 0;
  created_path[0] = '\0';
  created = false;
  written = 0;
  reserved = 0;
  target_status = {};
}

// Makes the temporary for the existing regular file `target_fd`: beside
// it, where it will be renamed into place, when the directory takes new
// files and lets them go; in the system's temporary directory otherwise,
// to be copied in place.
bool open_temp_for_existing(const char* name) {
  mode_t mode = target_status.st_mode & 0777;
  bool unnamed = false;
  // The name the kernel opened, through every link; only used when it still
  // names the file the kernel opened.
  char real[PATH_MAX];
  struct stat status {};
  if (realpath(name, real) != nullptr && stat(real, &status) == 0 &&
      status.st_dev == target_status.st_dev &&
      status.st_ino == target_status.st_ino) {
    rename_dir_fd = open_parent(real, temp_dir, final_name);
    if (rename_dir_fd >= 0 && !append_only(rename_dir_fd)) {
      temp_fd = create_temp(rename_dir_fd, final_name, mode, unnamed);
      if (temp_fd >= 0) {
        temp_dir_fd = fcntl(rename_dir_fd, F_DUPFD_CLOEXEC, 3);
        return temp_dir_fd >= 0;
      }
    }
    close_fd(rename_dir_fd);
    final_name[0] = '\0';
  }
  temp_dir_fd = open_system_temp_dir();
  if (temp_dir_fd < 0) return false;
  const char* slash = std::strrchr(name, '/');
  temp_fd = create_temp(temp_dir_fd, slash == nullptr ? name : slash + 1, 0600,
                        unnamed);
  return temp_fd >= 0;
}

bool open_output(const char* name) {
  int fd = open_at(AT_FDCWD, name, O_WRONLY, 0);
  if (fd < 0 && errno == ENOENT) {
    struct stat link_status {};
    if (lstat(name, &link_status) != 0) {
      // A new file, made under its final name only once complete, with
      // what the system gives any new file.
      if (errno != ENOENT) return false;
      rename_dir_fd = open_parent(name, temp_dir, final_name);
      if (rename_dir_fd < 0) return false;
      bool unnamed = false;
      temp_fd = create_temp(rename_dir_fd, final_name, 0666, unnamed);
      if (temp_fd < 0) return false;
      temp_dir_fd = fcntl(rename_dir_fd, F_DUPFD_CLOEXEC, 3);
      return temp_dir_fd >= 0;
    }
    // A link to nothing: the file it names is created as writing through
    // the link would create it, and removed again if the output fails.
    hold_signals();
    fd = open_at(AT_FDCWD, name, O_WRONLY | O_CREAT, 0666);
    if (fd >= 0) {
      created = realpath(name, created_path) != nullptr;
      created_live = created ? 1 : 0;
    }
    release_signals();
    if (fd >= 0 && !created) {
      close(fd);
      return false;
    }
  }
  if (fd < 0) return false;
  target_fd = fd;
  if (fstat(fd, &target_status) != 0) return false;
  if (!S_ISREG(target_status.st_mode)) {
    stream = true;
    return true;
  }
  return open_temp_for_existing(name);
}

// Reserves space for the temporary as it grows, doubling up to steps of
// 8 MiB: a file whose blocks are still to be allocated when it is renamed
// over an older one is first written out by ext4, which stalls the rename;
// reserved ahead, they are allocated as the file grows. A small run reserves
// a block or two and has nothing to give back at the end.
void reserve_ahead(off_t size) {
#if defined(__linux__)
  if (size <= reserved) return;
  constexpr off_t kBlock = 4096;
  constexpr off_t kMaxStep = 8 << 20;
  off_t step = reserved < kMaxStep ? reserved : kMaxStep;
  off_t end = size > reserved + step ? size : reserved + step;
  end = (end + kBlock - 1) / kBlock * kBlock;
  fallocate(temp_fd, FALLOC_FL_KEEP_SIZE, reserved, end - reserved);
  reserved = end;
#else
  (void)size;
#endif
}

// True when the file `fd` holds exactly the `size` bytes of the temporary.
bool same_content(int fd, off_t size) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || status.st_size != size) return false;
  static char ours[1 << 16];
  static char theirs[1 << 16];
  for (off_t at = 0; at < size;) {
    ssize_t n = read_at(temp_fd, ours, sizeof ours, at);
    if (n <= 0 || read_at(fd, theirs, static_cast<std::size_t>(n), at) != n ||
        std::memcmp(ours, theirs, static_cast<std::size_t>(n)) != 0)
      return false;
    at += n;
  }
  char extra;
  return read_at(fd, &extra, 1, size) == 0;
}

// Copies the complete temporary over the target in place. Beyond the size
// limit nothing is touched; the space is reserved before the old content is
// cut, so a full disk leaves it as it was. The caller holds the signals back.
bool copy_in_place() {
  if (target_fd < 0) return false;
  struct rlimit limit {};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<unsigned long long>(written) > limit.rlim_cur) {
    errno = EFBIG;
    return false;
  }
  bool reserved_ahead = false;
#if defined(__linux__)
  if (written > 0 &&
      fallocate(target_fd, FALLOC_FL_KEEP_SIZE, 0, written) != 0) {
    if (errno == ENOSPC || errno == EDQUOT || errno == EIO) return false;
  } else {
    reserved_ahead = true;
  }
#endif
  // Where the file system takes no reservation, the free space is asked:
  // the blocks the file holds now and those free must take the new content.
  struct statvfs space {};
  if (!reserved_ahead && fstatvfs(target_fd, &space) == 0 &&
      static_cast<unsigned long long>(space.f_bavail) * space.f_frsize +
              static_cast<unsigned long long>(target_status.st_blocks) * 512 <
          static_cast<unsigned long long>(written)) {
    errno = ENOSPC;
    return false;
  }
  static char buffer[1 << 20];
  for (off_t at = 0; at < written;) {
    ssize_t n = read_at(temp_fd, buffer, sizeof buffer, at);
    if (n <= 0) return false;
    if (!write_all(target_fd, buffer, static_cast<std::size_t>(n), at))
      return false;
    at += n;
  }
  return ftruncate(target_fd, written) == 0;
}

// Links the unnamed temporary into its directory as `name`.
bool link_unnamed(const char* name) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", temp_fd);
  return linkat(AT_FDCWD, link, temp_dir_fd, name, AT_SYMLINK_FOLLOW) == 0;
}

// Gives the unnamed temporary a name in its directory, for the rename.
bool name_temp() {
  char name[NAME_MAX + 1];
  for (int attempt = 0; attempt < 100; ++attempt) {
    make_temp_name(temp_dir_fd, final_name, name);
    if (!note_temp_path(name)) return false;
    if (link_unnamed(name)) {
      temp_named = 1;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

const char* temp_name_in_dir() {
  const char* slash = std::strrchr(temp_path, '/');
  return slash == nullptr ? temp_path : slash + 1;
}

OutputResult complete_stream() {
  int fd = target_fd;
  target_fd = -1;
  bool closed = close(fd) == 0 || errno == EINTR;
  reset_output();
  return closed ? OutputResult::kReplaced : OutputResult::kFailed;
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

bool open_output_file(const char* name) {
  // Also when start_program() did not run (the tests call in directly).
  fill_ending_signals();
  catch_ending_signals();
  reset_output();
  if (!copy_string(output_name, sizeof output_name, name)) {
    errno = ENAMETOOLONG;
    return false;
  }
  int saved = 0;
  bool opened = open_output(name);
  if (!opened) {
    saved = errno;
    drop_output_file();
    errno = saved;
  }
  return opened;
}

bool write_output_file(const char* bytes, std::size_t size) {
  if (stream) return write_all(target_fd, bytes, size, -1);
  reserve_ahead(written + static_cast<off_t>(size));
  if (!write_all(temp_fd, bytes, size, written)) return false;
  written += static_cast<off_t>(size);
  return true;
}

OutputResult complete_output_file(bool keep_unchanged) {
  if (stream) return complete_stream();
  // What was reserved past the end is given back.
  if (reserved - written >= 4096 && ftruncate(temp_fd, written) != 0) {
    drop_output_file();
    return OutputResult::kFailed;
  }
  if (keep_unchanged && target_fd >= 0 && !created) {
    // The name read again must give the file the kernel opened for writing.
    int reader = open_at(AT_FDCWD, output_name, O_RDONLY, 0);
    struct stat status {};
    bool same = reader >= 0 && fstat(reader, &status) == 0 &&
                status.st_dev == target_status.st_dev &&
                status.st_ino == target_status.st_ino &&
                same_content(reader, written);
    close_fd(reader);
    if (same) {
      drop_output_file();
      return OutputResult::kUnchanged;
    }
  }
  bool done = false;
  bool in_place = rename_dir_fd < 0;
  hold_signals();
  if (!in_place) {
    // A replaced file keeps its permission bits.
    if (target_fd >= 0 && !created &&
        fchmod(temp_fd, target_status.st_mode & 07777) != 0) {
      release_signals();
      drop_output_file();
      return OutputResult::kFailed;
    }
    // A new file gets its name straight away where it has none yet: no
    // rename, so also a directory that lets no name go takes it.
    if (target_fd < 0 && temp_named == 0 && link_unnamed(final_name)) {
      done = true;
    } else if (temp_named != 0 || name_temp()) {
      if (renameat(temp_dir_fd, temp_name_in_dir(), rename_dir_fd,
                   final_name) == 0) {
        temp_named = 0;
        done = true;
      } else if (target_fd >= 0 && (errno == EBUSY || errno == EPERM ||
                                    errno == EXDEV || errno == EACCES)) {
        // A bind-mounted file, another user's file in a sticky directory:
        // the file is written in place instead.
        in_place = true;
      }
    } else if (target_fd >= 0) {
      in_place = true;
    }
  }
  bool copied = false;
  if (in_place && !done) done = copied = copy_in_place();
  if (temp_named != 0) {
    unlink(temp_path);
    temp_named = 0;
  }
  // A target this run created now holds the output.
  if (done) created_live = 0;
  release_signals();
  // Only a file written in place can still report a lost write on closing.
  if (copied) {
    done = close(target_fd) == 0 || errno == EINTR;
    target_fd = -1;
  }
  if (!done) {
    drop_output_file();
    return OutputResult::kFailed;
  }
  reset_output();
  return OutputResult::kReplaced;
}

void drop_output_file() {
  remove_named_temp();
  if (created) unlink(created_path);
  created_live = 0;
  reset_output();
}
