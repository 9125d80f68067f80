// standin_windows.h - closing the stand-in editors' windows (standin_editor.cpp) a test left open.
#pragma once
#include <windows.h>

#include <string.h>

// Asks every stand-in editor's main window (not the dialog one shows) to close.
inline BOOL CALLBACK standin_close_proc(HWND wnd, LPARAM) {
  char cls[64] = "";
  GetClassNameA(wnd, cls, sizeof cls);
  if (!strcmp(cls, "PaldexStandinEditor") && !GetWindow(wnd, GW_OWNER)) PostMessageA(wnd, WM_CLOSE, 0, 0);
  return TRUE;
}

inline void close_standin_windows(void) { EnumWindows(standin_close_proc, 0); }
