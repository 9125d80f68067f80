// other_windows_gui.cpp - counting the other top-level windows for the version dialog.
#include <windows.h>

#include "shell/system_info.h"

struct WindowCount {
  HWND own;
  int count;
};

static BOOL CALLBACK app_list_window_proc(HWND wnd, LPARAM param) {
  WindowCount* c = (WindowCount*)param;
  if (wnd != c->own) c->count++;
  return TRUE;
}

int app_list_other_windows(void* own_window) {
  WindowCount c = {(HWND)own_window, 0};
  EnumWindows(app_list_window_proc, (LPARAM)&c);
  return c.count;
}
