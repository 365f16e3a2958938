// SPDX-License-Identifier: MIT
// Windows test helper: runs a command line on this console, waits until
// the temporary `bitmap.inc.vornix-*` exists in the current directory, then
// presses Ctrl-C on the console, as a user would:
//   console_interrupt.exe "<command line>" [copy]
// With `copy`, it waits instead until bitmap.inc in the current directory
// has grown past its size at the start: the new content, completed
// elsewhere, is being copied over it.
// Writes what happened to interrupt.txt in the current directory; the
// status is 0 when the command ended after Ctrl-C, 1 when it had to be
// killed, 2 when it could not be started or interrupted.
#include <stdio.h>
#include <wchar.h>
#include <windows.h>

static FILE* report;

static int temporary_exists(void) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(L"bitmap.inc.vornix-*", &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  return 1;
}

// The size of bitmap.inc in the current directory, or -1.
static long long output_size(void) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(L"bitmap.inc", GetFileExInfoStandard, &data))
    return -1;
  return ((long long)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

// Ctrl-C reaches every process on the console, this one too.
static BOOL WINAPI let_pass(DWORD event) {
  (void)event;
  return TRUE;
}

static int finish(int status, const char* what) {
  fprintf(report, "%s\n", what);
  fclose(report);
  return status;
}

int wmain(int argc, wchar_t** argv) {
  report = fopen("interrupt.txt", "w");
  if (report == NULL || argc < 2 || argc > 3) return 2;
  int copy = argc == 3 && wcscmp(argv[2], L"copy") == 0;
  long long start_size = output_size();
  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  SetConsoleCtrlHandler(let_pass, TRUE);
  if (!CreateProcessW(NULL, argv[1], NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                      &process))
    return finish(2, "cannot start the command");

  if (copy) {
    int waited = 0;
    while (output_size() <= start_size && waited < 60000) {
      Sleep(1);
      ++waited;
    }
    fprintf(report, "copy %s\n",
            output_size() > start_size ? "seen" : "never seen");
  } else {
    for (int waited = 0; !temporary_exists() && waited < 10000; waited += 20)
      Sleep(20);
    fprintf(report, "temporary %s\n",
            temporary_exists() ? "seen" : "never seen");
    // Time for the command to reach the read that blocks it.
    Sleep(300);
  }
  if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
    TerminateProcess(process.hProcess, 99);
    return finish(2, "cannot send Ctrl-C");
  }
  if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    return finish(1, "still running after Ctrl-C");
  }
  return finish(0, "ended after Ctrl-C");
}
