// run_driver.cpp - the run commands in the real paldex.exe window under Wine.
//
//   run_driver <paldex.exe> <scratch folder>
//
// Starts the program with no work model, posts every run command and the resume command of
// each mode to its main window, and expects the window to go on answering, no message box or
// other window to appear (a run without a model does nothing), and WM_CLOSE to end the process
// with exit code 0. Prints "N passed, N failed".
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>

static int g_passed, g_failed;

static void check(bool ok, const char* what) {
  printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  (ok ? g_passed : g_failed)++;
}

struct Found {
  DWORD pid;
  HWND main;
  int others;
};

static BOOL CALLBACK find_proc(HWND wnd, LPARAM param) {
  Found* f = (Found*)param;
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  if (pid != f->pid || !IsWindowVisible(wnd)) return TRUE;
  char cls[64];
  GetClassNameA(wnd, cls, sizeof cls);
  if (strcmp(cls, "PALDEX") == 0) f->main = wnd;
  else f->others++;
  return TRUE;
}

static Found windows_of(DWORD pid) {
  Found f = {pid, nullptr, 0};
  EnumWindows(find_proc, (LPARAM)&f);
  return f;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    printf("usage: run_driver <paldex.exe> <scratch folder>\n");
    return 2;
  }
  std::string cmd = std::string("\"") + argv[1] + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(argv[1], &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, argv[2], &si, &pi)) {
    printf("FAILED: cannot start %s (%lu)\n", argv[1], GetLastError());
    return 1;
  }
  HWND wnd = nullptr;
  for (int t = 0; t < 30000 && !wnd; t += 50) {
    wnd = windows_of(pi.dwProcessId).main;
    if (!wnd) Sleep(50);
  }
  check(wnd != nullptr, "the main window appears");
  if (!wnd) {
    TerminateProcess(pi.hProcess, 99);
    return 1;
  }
  const int commands[] = {32774, 32775, 32776, 32777, 32778, 32831, 32773 + 1, 32773 + 3};
  for (int id : commands) PostMessageA(wnd, WM_COMMAND, (WPARAM)id, 0);
  DWORD_PTR answer = 0;
  LRESULT alive = SendMessageTimeoutA(wnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &answer);
  check(alive != 0, "the window answers after the run commands");
  Sleep(300);
  check(windows_of(pi.dwProcessId).others == 0, "a run without a work model shows nothing");
  PostMessageA(wnd, WM_CLOSE, 0, 0);
  DWORD waited = WaitForSingleObject(pi.hProcess, 30000);
  check(waited == WAIT_OBJECT_0, "WM_CLOSE ends the process");
  DWORD code = 12345;
  GetExitCodeProcess(pi.hProcess, &code);
  check(code == 0, "the exit code is 0");
  if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  printf("%d passed, %d failed\n", g_passed, g_failed);
  return g_failed ? 1 : 0;
}
