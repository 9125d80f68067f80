// editor_link_win32.cpp - the editor link's system calls: the shell start, the window search by
// title (code page 932 whatever the system's code page), messages with a time limit.
#include <windows.h>
#include <shellapi.h>

#include "shell/editor_link.h"

namespace {

int shell_open(const char* program, const char* parameters) {
  HINSTANCE r = ShellExecuteA(nullptr, nullptr, program, parameters, nullptr, SW_SHOWNORMAL);
  return (INT_PTR)r > 32;
}

void* find_window(const char* title) {
  wchar_t wide[EDITOR_TITLE_SIZE];
  if (!MultiByteToWideChar(932, 0, title, -1, wide, EDITOR_TITLE_SIZE)) return nullptr;
  return FindWindowW(nullptr, wide);
}

uint64_t process_created(HWND wnd) {
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!p) return 0;
  FILETIME created, ended, kernel, user;
  uint64_t t = 0;
  if (GetProcessTimes(p, &created, &ended, &kernel, &user))
    t = ((uint64_t)created.dwHighDateTime << 32) | created.dwLowDateTime;
  CloseHandle(p);
  return t;
}

struct WindowList {
  EditorWindowInfo* out;
  int max, count;
};

}  // namespace

// The enumeration callback of the Hidemaru search: every top-level window with its title in
// code page 932, its parent and the creation time of its process. Always goes on.
BOOL CALLBACK app_find_editor_window_proc(HWND wnd, LPARAM value) {
  WindowList* list = (WindowList*)value;
  if (list->count >= list->max) return TRUE;
  EditorWindowInfo& w = list->out[list->count];
  wchar_t wide[EDITOR_TITLE_SIZE] = L"";
  GetWindowTextW(wnd, wide, EDITOR_TITLE_SIZE);
  if (!WideCharToMultiByte(932, 0, wide, -1, w.title, sizeof w.title, nullptr, nullptr)) w.title[0] = 0;
  if (!w.title[0]) return TRUE;
  w.window = wnd;
  w.parent = GetParent(wnd);
  w.process_created = process_created(wnd);
  list->count++;
  return TRUE;
}

namespace {

int list_windows(EditorWindowInfo* out, int max) {
  WindowList list = {out, max, 0};
  EnumWindows(app_find_editor_window_proc, (LPARAM)&list);
  return list.count;
}

int window_exists(void* window) { return IsWindow((HWND)window) != 0; }
void bring_forward(void* window) { SetForegroundWindow((HWND)window); }

int send(void* window, unsigned message, uintptr_t wparam, intptr_t lparam) {
  DWORD_PTR result = 0;
  return SendMessageTimeoutA((HWND)window, message, (WPARAM)wparam, (LPARAM)lparam, SMTO_ABORTIFHUNG,
                             EDITOR_SEND_TIMEOUT_MS, &result) != 0;
}

// Another process's window gets it as a sent message, queued without a wait for the answer, so
// it keeps its place before the messages send waits for.
void notify(void* window, unsigned message, uintptr_t wparam, intptr_t lparam) {
  SendNotifyMessageA((HWND)window, message, (WPARAM)wparam, (LPARAM)lparam);
}

unsigned register_message(const char* name) { return RegisterWindowMessageA(name); }

int file_year(const char* path) {
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(path, &found);
  if (h == INVALID_HANDLE_VALUE) return 0;
  FindClose(h);
  SYSTEMTIME t;
  if (!FileTimeToSystemTime(&found.ftLastWriteTime, &t)) return 0;
  return t.wYear;
}

// Waits while the program's windows keep painting and answering messages sent to them; posted
// commands and input wait in the queue, so that nothing starts inside the editor's opening.
void pause(unsigned ms) {
  DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageA(&msg);
    DWORD spent = GetTickCount() - start;
    if (spent >= ms) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - spent, QS_PAINT | QS_SENDMESSAGE);
  }
}

uint32_t tick(void) { return GetTickCount(); }

}  // namespace

void app_install_editor_ops(void) {
  g_editor_ops = EditorOps{shell_open, find_window, list_windows, window_exists, bring_forward, send,
                           register_message, file_year, pause, tick, notify};
}
