// SPDX-License-Identifier: MIT
// Windows: arguments and file names in UTF-8 on the program's side and in
// UTF-16 on the system's, and the include file replaced by MoveFileExW once
// it is complete.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform.h"

namespace {

// The temporary is named after the output: its name plus ".vornix-", the
// process id and a counter, which gets this many tries against the
// leftovers of killed runs.
constexpr int kTemporaryTries = 100;

// The output between begin_output() and commit_output().
std::wstring target;
// The temporary's name, fixed for the console handler (which runs on a
// thread of its own) while `temporary_active` is set.
wchar_t temporary[32768 + 64];
std::atomic<bool> temporary_active{false};
// Written in place: the target itself was opened, and is removed after a
// failure when it is a disk file.
bool in_place = false;
bool in_place_disk_file = false;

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

// The type of the file `name` refers to, or FILE_TYPE_UNKNOWN when it does
// not exist or cannot be asked. A directory counts as a disk file.
DWORD file_type(const wchar_t* name, bool& is_directory) {
  is_directory = false;
  HANDLE handle = CreateFileW(
      name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FILE_TYPE_UNKNOWN;
  DWORD type = GetFileType(handle);
  BY_HANDLE_FILE_INFORMATION info;
  if (type == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info))
    is_directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  CloseHandle(handle);
  return type;
}

// Creates the temporary beside `target`, failing if the name exists, and
// returns it as a text stream; null when no temporary can be made there.
std::FILE* create_temporary() {
  if (target.size() + 40 >= sizeof temporary / sizeof temporary[0])
    return nullptr;
  for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
    std::swprintf(temporary, sizeof temporary / sizeof temporary[0],
                  L"%ls.vornix-%lu-%d", target.c_str(),
                  static_cast<unsigned long>(GetCurrentProcessId()), attempt);
    HANDLE handle = CreateFileW(temporary, GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return nullptr;
    }
    temporary_active = true;
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                     _O_WRONLY | _O_TEXT);
    std::FILE* out = descriptor < 0 ? nullptr : _fdopen(descriptor, "w");
    if (out != nullptr) return out;
    if (descriptor >= 0) {
      _close(descriptor);
    } else {
      CloseHandle(handle);
    }
    temporary_active = false;
    DeleteFileW(temporary);
    return nullptr;
  }
  return nullptr;
}

void remove_temporary() {
  if (temporary_active.exchange(false)) DeleteFileW(temporary);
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

std::FILE* begin_output(const char* name) {
  target = to_utf16(name);
  in_place = false;
  in_place_disk_file = false;
  if (target.empty()) return nullptr;

  // A device (NUL, CON) or a pipe cannot be replaced, and a directory is
  // not replaced: those are opened as they are, which fails for a directory.
  bool is_directory = false;
  DWORD type = file_type(target.c_str(), is_directory);
  if (type == FILE_TYPE_UNKNOWN || (type == FILE_TYPE_DISK && !is_directory)) {
    std::FILE* out = create_temporary();
    if (out != nullptr) return out;
  }

  in_place = true;
  std::FILE* out = _wfopen(target.c_str(), L"w");
  if (out != nullptr) {
    // The C runtime hands out the handle as an integer.
    HANDLE handle =
        reinterpret_cast<HANDLE>(  // NOLINT(performance-no-int-to-ptr)
            _get_osfhandle(_fileno(out)));
    in_place_disk_file = GetFileType(handle) == FILE_TYPE_DISK;
  }
  return out;
}

void reserve_output(std::FILE*, long long) {}

bool close_output(std::FILE* out) {
  // The C runtime's fclose() can return 0 although the write of its last
  // buffer failed, so the flush is done and checked here first.
  bool written = std::fflush(out) == 0;
  if (std::ferror(out) != 0) written = false;
  if (std::fclose(out) != 0) written = false;
  if (!written) {
    if (in_place) {
      if (in_place_disk_file) DeleteFileW(target.c_str());
    } else {
      remove_temporary();
    }
  }
  return written;
}

bool commit_output() {
  if (in_place) return true;
  bool moved =
      MoveFileExW(temporary, target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  if (moved) {
    temporary_active = false;
  } else {
    remove_temporary();
  }
  return moved;
}
