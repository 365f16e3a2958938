// SPDX-License-Identifier: MIT
// Windows test helper: runs a command line on this console, waits until
// the temporary `bitmap.inc.vornix-*` exists in the current directory, then
// presses Ctrl-C on the console, as a user would:
//   console_interrupt.exe "<command line>"
// Writes what happened to interrupt.txt in the current directory; the
// status is 0 when the command ended after Ctrl-C, 1 when it had to be
// killed, 2 when it could not be started or interrupted.
#include <stdio.h>
#include <windows.h>

static FILE* report;

static int temporary_exists(void) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(L"bitmap.inc.vornix-*", &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  return 1;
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
  if (report == NULL || argc != 2) return 2;
  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  SetConsoleCtrlHandler(let_pass, TRUE);
  if (!CreateProcessW(NULL, argv[1], NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                      &process))
    return finish(2, "cannot start the command");

  for (int waited = 0; !temporary_exists() && waited < 10000; waited += 20)
    Sleep(20);
  fprintf(report, "temporary %s\n", temporary_exists() ? "seen" : "never seen");
  // Time for the command to reach the read that blocks it.
  Sleep(300);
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
