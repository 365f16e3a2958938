// SPDX-License-Identifier: MIT
// Windows: arguments and file names in UTF-8 on the program's side and in
// UTF-16 on the system's, and the output completed in a temporary that
// MoveFileExW puts in place of the file the name finally refers to (through
// symbolic links, which stay). Where no temporary can be made beside it, or
// the move is refused, the temporary is made in the system's temporary
// directory and copied over the file in place once complete. The previous
// file is never deleted.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform.h"

namespace {

// The temporary is named after the output: its name plus ".vornix-", the
// process id and a counter, which gets this many tries against the
// leftovers of killed runs.
constexpr int kTemporaryTries = 100;

}  // namespace

// The system's side of one output.
// `target`: the name given; `final_path`: the file it finally refers to.
// `stream`: a device or a pipe, written as it goes through `descriptor`.
// `exists`: the target is a disk file that is replaced.
// `beside`: the temporary is beside `final_path`, so a move can be tried.
// `temporary`: the temporary's name, fixed for the console handler (which
// runs on a thread of its own) while `temporary_active` is set.
struct OutputFile {
  OutputFile* next = nullptr;
  std::wstring target;
  std::wstring final_path;
  bool stream = false;
  bool exists = false;
  bool beside = false;
  int descriptor = -1;
  // _O_TEXT or _O_BINARY, by the output's mode.
  int descriptor_mode = _O_TEXT;
  wchar_t temporary[32768 + 64];
  std::atomic<bool> temporary_active{false};
};

namespace {

// Every output not yet ended, newest first. The main thread changes it
// only while it holds the console events back (hold_ending_signals()), and
// the console handler walks it only while the main thread holds nothing.
std::atomic<OutputFile*> registered{nullptr};

// Console events are held back while `holding` is above zero; one that
// arrives meanwhile is noted in `interrupted` and the main thread ends the
// process when it lets go. Both are sequentially consistent: the handler
// notes first and then looks at `holding`, the main thread holds first and
// then looks at `interrupted`, so one of them always sees the other.
std::atomic<int> holding{0};
std::atomic<bool> interrupted{false};

void remove_temporaries() {
  for (OutputFile* file = registered.load(); file != nullptr;
       file = file->next) {
    if (file->temporary_active.exchange(false)) DeleteFileW(file->temporary);
  }
}

// The console's output code page before start_program() set UTF-8.
UINT saved_console_cp = 0;

std::wstring to_utf16(const char* text) {
  int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
  wide.pop_back();  // the terminating null
  return wide;
}

std::string to_utf8(const wchar_t* text) {
  int size =
      WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), size, nullptr,
                      nullptr);
  narrow.pop_back();
  return narrow;
}

void restore_console() {
  if (saved_console_cp != 0) SetConsoleOutputCP(saved_console_cp);
}

// Ends the process as Ctrl-C would have, the temporaries removed first.
[[noreturn]] void end_by_interrupt() {
  remove_temporaries();
  restore_console();
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

// Ctrl-C, Ctrl-Break, closing the console window, logoff and shutdown: the
// temporaries go, then the default handling ends the process. A file still
// open on the main thread was created with FILE_SHARE_DELETE, so deleting it
// here succeeds and the name is gone once the process ends. While the main
// thread holds the events back (a commit, a copy in place), this thread
// waits, and the main thread ends the process once it lets go.
BOOL WINAPI on_console_event(DWORD) {
  interrupted = true;
  if (holding.load() > 0) Sleep(INFINITE);
  remove_temporaries();
  restore_console();
  return FALSE;
}
// Opens the file `name` refers to as it is, following links; null when it
// does not exist or cannot be opened with `access`.
HANDLE open_existing(const wchar_t* name, DWORD access) {
  return CreateFileW(
      name, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The path of the file `handle` is open on, through every link.
std::wstring final_path_of(HANDLE handle) {
  std::vector<wchar_t> path(32768);
  DWORD length = GetFinalPathNameByHandleW(
      handle, path.data(), static_cast<DWORD>(path.size()),
      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= path.size()) return std::wstring();
  return std::wstring(path.data(), length);
}

void remove_temporary(OutputFile& file) {
  if (file.temporary_active.exchange(false)) DeleteFileW(file.temporary);
}
// Creates the temporary named after `base`, failing if the name exists, and
// opens it as a descriptor in the output's mode; false when none can be
// made there.
bool create_temporary(OutputFile& file, const std::wstring& base) {
  constexpr std::size_t kCapacity =
      sizeof file.temporary / sizeof file.temporary[0];
  if (base.size() + 40 >= kCapacity) return false;
  for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
    std::swprintf(file.temporary, kCapacity, L"%ls.vornix-%lu-%d", base.c_str(),
                  static_cast<unsigned long>(GetCurrentProcessId()), attempt);
    hold_ending_signals();
    HANDLE handle = CreateFileW(file.temporary, GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = GetLastError();
    if (handle != INVALID_HANDLE_VALUE) file.temporary_active = true;
    release_ending_signals();
    if (handle == INVALID_HANDLE_VALUE) {
      if (error == ERROR_FILE_EXISTS) continue;
      SetLastError(error);
      return false;
    }
    file.descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                      _O_RDWR | file.descriptor_mode);
    if (file.descriptor >= 0) return true;
    CloseHandle(handle);
    remove_temporary(file);
    return false;
  }
  return false;
}
// Reads up to `size` bytes; returns how many, or -1.
long long read_some(HANDLE handle, char* bytes, DWORD size) {
  DWORD got = 0;
  if (!ReadFile(handle, bytes, size, &got, nullptr)) return -1;
  return got;
}

// True when the files hold the same bytes.
bool same_content(HANDLE ours, HANDLE theirs) {
  LARGE_INTEGER our_size;
  LARGE_INTEGER their_size;
  if (!GetFileSizeEx(ours, &our_size) || !GetFileSizeEx(theirs, &their_size) ||
      our_size.QuadPart != their_size.QuadPart)
    return false;
  static char a[1 << 16];
  static char b[1 << 16];
  for (;;) {
    long long n = read_some(ours, a, sizeof a);
    if (n < 0 || read_some(theirs, b, static_cast<DWORD>(n)) != n) return false;
    if (n == 0) return true;
    if (std::memcmp(a, b, static_cast<std::size_t>(n)) != 0) return false;
  }
}

// Copies the complete temporary over `final_path` in place: its space is
// reserved first, so a full disk leaves the old content as it was. The
// caller holds the console events back.
bool copy_in_place(const std::wstring& final_path, HANDLE from) {
  HANDLE to = open_existing(final_path.c_str(), GENERIC_WRITE);
  if (to == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  bool copied = GetFileSizeEx(from, &size) != 0;
  FILE_ALLOCATION_INFO allocation;
  allocation.AllocationSize = size;
  if (copied && !SetFileInformationByHandle(to, FileAllocationInfo, &allocation,
                                            sizeof allocation))
    copied = GetLastError() != ERROR_DISK_FULL;
  // Where the file system takes no reservation, the free space is asked:
  // what the file holds now and what is free must take the new content.
  std::wstring dir = final_path.substr(0, final_path.find_last_of(L"\\/") + 1);
  if (dir.rfind(L"\\\\?\\", 0) == 0) dir.erase(0, 4);
  LARGE_INTEGER old_size;
  ULARGE_INTEGER free_bytes;
  if (copied && !dir.empty() && GetFileSizeEx(to, &old_size) &&
      GetDiskFreeSpaceExW(dir.c_str(), &free_bytes, nullptr, nullptr) &&
      free_bytes.QuadPart + static_cast<ULONGLONG>(old_size.QuadPart) <
          static_cast<ULONGLONG>(size.QuadPart))
    copied = false;
  static char buffer[1 << 20];
  LARGE_INTEGER start{};
  copied = copied && SetFilePointerEx(from, start, nullptr, FILE_BEGIN) &&
           SetFilePointerEx(to, start, nullptr, FILE_BEGIN);
  while (copied) {
    long long n = read_some(from, buffer, sizeof buffer);
    if (n <= 0) {
      copied = n == 0;
      break;
    }
    DWORD put = 0;
    copied =
        WriteFile(to, buffer, static_cast<DWORD>(n), &put, nullptr) && put == n;
  }
  copied = copied && SetEndOfFile(to);
  if (!CloseHandle(to)) copied = false;
  return copied;
}

// The handle under the output's descriptor, which the C runtime hands out as
// an integer.
HANDLE handle_of(int descriptor) {
  return reinterpret_cast<HANDLE>(  // NOLINT(performance-no-int-to-ptr)
      _get_osfhandle(descriptor));
}

// Sets errno for a system error, so that the callers, which report
// strerror(errno), give the reason on Windows as elsewhere.
void set_errno(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      errno = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
      errno = EACCES;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    default:
      errno = EIO;
  }
}

}  // namespace

void start_program(int& argc, char**& argv) {
  // The C runtime keeps descriptors 0 to 2 reserved even when the process
  // was started without a standard handle, so no file the program opens
  // can become standard output; writes to a missing one fail.
  static std::vector<std::string> arguments;
  static std::vector<char*> pointers;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide != nullptr) {
    for (int i = 0; i < count; ++i) arguments.push_back(to_utf8(wide[i]));
    LocalFree(wide);
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    argc = count;
    argv = pointers.data();
  }

  // Error lines name the arguments in UTF-8; a console shows them as typed
  // once its output code page is UTF-8, and gets its own back at the end.
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
    saved_console_cp = GetConsoleOutputCP();
    if (SetConsoleOutputCP(CP_UTF8)) {
      std::atexit(restore_console);
    } else {
      saved_console_cp = 0;
    }
  }
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

std::FILE* open_file(const char* name, const char* mode) {
  std::wstring wide_name = to_utf16(name);
  std::wstring wide_mode = to_utf16(mode);
  if (wide_name.empty()) return nullptr;
  return _wfopen(wide_name.c_str(), wide_mode.c_str());
}

// A broken pipe ends no process on Windows: the failed write reports it.
void end_by_broken_pipe() {}

namespace {

// Opens the output for `file.target`: the existing file must be writable as
// it is, as for any program that writes it; a device (NUL, CON) or a pipe is
// written as a stream, and a directory is refused.
bool open_output(OutputFile& file, OutputMode mode) {
  HANDLE handle = open_existing(file.target.c_str(), GENERIC_WRITE);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) {
      set_errno(error);
      return false;
    }
    file.final_path = file.target;
  } else {
    DWORD type = GetFileType(handle);
    BY_HANDLE_FILE_INFORMATION info;
    bool directory = type == FILE_TYPE_DISK &&
                     GetFileInformationByHandle(handle, &info) &&
                     (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (directory) {
      CloseHandle(handle);
      errno = EISDIR;
      return false;
    }
    if (type != FILE_TYPE_DISK) {
      CloseHandle(handle);
      file.stream = true;
      FILE* out = _wfopen(file.target.c_str(),
                          mode == OutputMode::kBinary ? L"wb" : L"w");
      if (out == nullptr) return false;
      file.descriptor = _dup(_fileno(out));
      std::fclose(out);
      return file.descriptor >= 0;
    }
    file.exists = true;
    file.final_path = final_path_of(handle);
    CloseHandle(handle);
    if (file.final_path.empty()) file.final_path = file.target;
  }

  file.beside = create_temporary(file, file.final_path);
  if (!file.beside) set_errno(GetLastError());
  if (file.beside || !file.exists) return file.beside;
  // No file can be made beside the existing one: the new content is
  // completed in the system's temporary directory and copied in place.
  wchar_t dir[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, dir);
  if (length == 0 || length > MAX_PATH) return false;
  std::size_t slash = file.final_path.find_last_of(L"\\/");
  std::wstring base = slash == std::wstring::npos
                          ? file.final_path
                          : file.final_path.substr(slash + 1);
  if (create_temporary(file, std::wstring(dir) + base)) return true;
  errno = EACCES;
  return false;
}

}  // namespace
void hold_ending_signals() {
  if (holding.fetch_add(1) == 0 && interrupted.load()) end_by_interrupt();
}

void release_ending_signals() {
  if (holding.fetch_sub(1) == 1 && interrupted.load()) end_by_interrupt();
}

// The comparison with an unchanged file is made when the output is readied.
OutputFile* open_output_file(const char* name, OutputMode mode,
                             bool /*keep_unchanged*/) {
  static bool cleanup_on_exit = false;
  if (!cleanup_on_exit) cleanup_on_exit = std::atexit(remove_temporaries) == 0;
  // From malloc(), not operator new, as on POSIX.
  void* memory = std::malloc(sizeof(OutputFile));
  if (memory == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  auto* file = new (memory) OutputFile;
  file->descriptor_mode = mode == OutputMode::kBinary ? _O_BINARY : _O_TEXT;
  file->target = to_utf16(name);
  hold_ending_signals();
  file->next = registered.load();
  registered = file;
  release_ending_signals();
  errno = 0;
  if (file->target.empty() || !open_output(*file, mode)) {
    int saved = errno;
    close_output_file(file);
    errno = saved != 0 ? saved : EACCES;
    return nullptr;
  }
  return file;
}

bool write_output_file(OutputFile& file, const char* bytes, std::size_t size,
                       bool /*lasting*/) {
  while (size > 0) {
    unsigned piece = size > (1u << 30) ? 1u << 30 : static_cast<unsigned>(size);
    int n = _write(file.descriptor, bytes, piece);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

OutputResult ready_output_file(OutputFile& file, bool keep_unchanged) {
  if (file.stream) return OutputResult::kReplaced;
  if (keep_unchanged && file.exists) {
    HANDLE handle = handle_of(file.descriptor);
    HANDLE theirs = open_existing(file.final_path.c_str(), GENERIC_READ);
    LARGE_INTEGER start{};
    bool same = theirs != INVALID_HANDLE_VALUE &&
                SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) &&
                same_content(handle, theirs);
    if (theirs != INVALID_HANDLE_VALUE) CloseHandle(theirs);
    if (same) return OutputResult::kUnchanged;
  }
  if (file.beside) {
    // The temporary is closed for the move; it is opened again should the
    // move be refused and a copy be needed.
    bool closed = _close(file.descriptor) == 0;
    file.descriptor = -1;
    if (!closed) return OutputResult::kFailed;
  }
  return OutputResult::kReplaced;
}

bool place_output_file(OutputFile& file) {
  if (file.stream) {
    bool closed = _close(file.descriptor) == 0;
    file.descriptor = -1;
    return closed;
  }
  hold_ending_signals();
  bool done = false;
  if (file.beside) {
    done = MoveFileExW(file.temporary, file.final_path.c_str(),
                       MOVEFILE_REPLACE_EXISTING) != 0;
    if (done) file.temporary_active = false;
    if (!done && file.exists) {
      HANDLE from = open_existing(file.temporary, GENERIC_READ);
      if (from != INVALID_HANDLE_VALUE) {
        done = copy_in_place(file.final_path, from);
        CloseHandle(from);
      }
    }
  } else {
    done = copy_in_place(file.final_path, handle_of(file.descriptor));
  }
  release_ending_signals();
  if (!done) errno = EACCES;
  return done;
}

void close_output_file(OutputFile* file) {
  if (file == nullptr) return;
  if (file->descriptor >= 0) _close(file->descriptor);
  file->descriptor = -1;
  hold_ending_signals();
  remove_temporary(*file);
  OutputFile* previous = nullptr;
  for (OutputFile* at = registered.load(); at != nullptr; at = at->next) {
    if (at == file) {
      if (previous == nullptr) {
        registered = at->next;
      } else {
        previous->next = at->next;
      }
      break;
    }
    previous = at;
  }
  release_ending_signals();
  file->~OutputFile();
  std::free(file);
}

bool lock_for_process(const char* name, void (*waiting)(const char* name)) {
  std::wstring wide = to_utf16(name);
  // The handle stays open, and the lock held, until the process ends.
  HANDLE handle =
      CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (wide.empty() || handle == INVALID_HANDLE_VALUE) {
    errno = EACCES;
    return false;
  }
  OVERLAPPED at{};
  if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                 1, 0, &at))
    return true;
  if (waiting != nullptr) waiting(name);
  if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) return true;
  CloseHandle(handle);
  errno = EACCES;
  return false;
}

bool same_existing_file(const char* a, const char* b) {
  BY_HANDLE_FILE_INFORMATION info[2];
  const char* names[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    HANDLE handle = CreateFileW(
        to_utf16(names[i]).c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(handle, &info[i]) != 0;
    CloseHandle(handle);
    if (!known) return false;
  }
  return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
         info[0].nFileIndexHigh == info[1].nFileIndexHigh &&
         info[0].nFileIndexLow == info[1].nFileIndexLow;
}

void ready_memory(void* /*memory*/, std::size_t /*size*/) {}

std::string absolute_path(const std::string& path) {
  const std::wstring wide = to_utf16(path.c_str());
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) {
    errno = EINVAL;
    return "";
  }
  std::wstring full(size, L'\0');
  if (GetFullPathNameW(wide.c_str(), size, full.data(), nullptr) == 0) {
    errno = EINVAL;
    return "";
  }
  return to_utf8(full.c_str());
}
