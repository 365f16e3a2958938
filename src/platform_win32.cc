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
#include <string>
#include <vector>

#include "platform.h"

namespace {

// The temporary is named after the output: its name plus ".vornix-", the
// process id and a counter, which gets this many tries against the
// leftovers of killed runs.
constexpr int kTemporaryTries = 100;

// The output between open_output_file() and its end.
// `target`: the name given; `final_path`: the file it finally refers to.
// `stream`: a device or a pipe, written as it goes through `descriptor`.
// `exists`: the target is a disk file that is replaced.
// `beside`: the temporary is beside `final_path`, so a move can be tried.
std::wstring target;
std::wstring final_path;
bool stream = false;
bool exists = false;
bool beside = false;
int descriptor = -1;
// _O_TEXT or _O_BINARY, by the output's mode.
int descriptor_mode = _O_TEXT;
// The temporary's name, fixed for the console handler (which runs on a
// thread of its own) while `temporary_active` is set.
wchar_t temporary[32768 + 64];
std::atomic<bool> temporary_active{false};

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

// Ctrl-C, Ctrl-Break, closing the console window, logoff and shutdown: the
// temporary goes, then the default handling ends the process. The file is
// still open on the main thread; it was created with FILE_SHARE_DELETE, so
// deleting it here succeeds and the name is gone once the process ends.
BOOL WINAPI on_console_event(DWORD) {
  if (temporary_active.exchange(false)) DeleteFileW(temporary);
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

// Creates the temporary named after `base`, failing if the name exists, and
// opens it as a descriptor in the output's mode; false when none can be
// made there.
bool create_temporary(const std::wstring& base) {
  if (base.size() + 40 >= sizeof temporary / sizeof temporary[0]) return false;
  for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
    std::swprintf(temporary, sizeof temporary / sizeof temporary[0],
                  L"%ls.vornix-%lu-%d", base.c_str(),
                  static_cast<unsigned long>(GetCurrentProcessId()), attempt);
    HANDLE handle = CreateFileW(temporary, GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return false;
    }
    temporary_active = true;
    descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                 _O_RDWR | descriptor_mode);
    if (descriptor >= 0) return true;
    CloseHandle(handle);
    temporary_active = false;
    DeleteFileW(temporary);
    return false;
  }
  return false;
}

void remove_temporary() {
  if (temporary_active.exchange(false)) DeleteFileW(temporary);
}

void reset_output() {
  if (descriptor >= 0) _close(descriptor);
  descriptor = -1;
  remove_temporary();
  stream = false;
  exists = false;
  beside = false;
  final_path.clear();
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
// reserved first, so a full disk leaves the old content as it was.
bool copy_in_place(HANDLE from) {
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

bool open_output_file(const char* name, OutputMode mode) {
  reset_output();
  descriptor_mode = mode == OutputMode::kBinary ? _O_BINARY : _O_TEXT;
  target = to_utf16(name);
  if (target.empty()) return false;

  // The existing file must be writable as it is, as for any program that
  // writes it; a device (NUL, CON) or a pipe is written as a stream, and a
  // directory is refused.
  HANDLE handle = open_existing(target.c_str(), GENERIC_WRITE);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) {
      set_errno(error);
      return false;
    }
    final_path = target;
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
      stream = true;
      FILE* out =
          _wfopen(target.c_str(), mode == OutputMode::kBinary ? L"wb" : L"w");
      if (out == nullptr) return false;
      descriptor = _dup(_fileno(out));
      std::fclose(out);
      return descriptor >= 0;
    }
    exists = true;
    final_path = final_path_of(handle);
    CloseHandle(handle);
    if (final_path.empty()) final_path = target;
  }

  beside = create_temporary(final_path);
  if (!beside) set_errno(GetLastError());
  if (beside || !exists) return beside;
  // No file can be made beside the existing one: the new content is
  // completed in the system's temporary directory and copied in place.
  wchar_t dir[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, dir);
  if (length == 0 || length > MAX_PATH) return false;
  return create_temporary(std::wstring(dir) + L"bitmap.inc");
}

bool write_output_file(const char* bytes, std::size_t size) {
  while (size > 0) {
    unsigned piece = size > (1u << 30) ? 1u << 30 : static_cast<unsigned>(size);
    int n = _write(descriptor, bytes, piece);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

OutputResult complete_output_file(bool keep_unchanged) {
  if (stream) {
    bool closed = _close(descriptor) == 0;
    descriptor = -1;
    reset_output();
    return closed ? OutputResult::kReplaced : OutputResult::kFailed;
  }
  // The C runtime hands out the handle as an integer.
  HANDLE handle =
      reinterpret_cast<HANDLE>(  // NOLINT(performance-no-int-to-ptr)
          _get_osfhandle(descriptor));
  if (keep_unchanged && exists) {
    HANDLE theirs = open_existing(final_path.c_str(), GENERIC_READ);
    LARGE_INTEGER start{};
    bool same = theirs != INVALID_HANDLE_VALUE &&
                SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) &&
                same_content(handle, theirs);
    if (theirs != INVALID_HANDLE_VALUE) CloseHandle(theirs);
    if (same) {
      reset_output();
      return OutputResult::kUnchanged;
    }
  }
  bool done = false;
  if (beside) {
    // The temporary is closed for the move; it is opened again should the
    // move be refused and a copy be needed.
    bool closed = _close(descriptor) == 0;
    descriptor = -1;
    if (!closed) {
      reset_output();
      return OutputResult::kFailed;
    }
    done = MoveFileExW(temporary, final_path.c_str(),
                       MOVEFILE_REPLACE_EXISTING) != 0;
    if (done) temporary_active = false;
    if (!done && exists) {
      HANDLE from = open_existing(temporary, GENERIC_READ);
      if (from != INVALID_HANDLE_VALUE) {
        done = copy_in_place(from);
        CloseHandle(from);
      }
    }
  } else {
    done = copy_in_place(handle);
  }
  reset_output();
  return done ? OutputResult::kReplaced : OutputResult::kFailed;
}

void drop_output_file() { reset_output(); }
