// settings_win32.cpp - the main window's restored placement for the write-back at exit.
//
// GetWindowPlacement gives workspace coordinates (relative to the work area of the window's
// monitor); the window is created in screen coordinates, so the work area's offset is added
// back. Without it a taskbar at the top or left would move the window by its size at every start.
#include "shell/settings.h"

#include <windows.h>

int app_read_window_placement(void* window, WindowPlacement* out) {
  HWND hwnd = (HWND)window;
  if (!hwnd || !IsWindow(hwnd)) return 0;
  WINDOWPLACEMENT wp;
  wp.length = sizeof wp;
  if (!GetWindowPlacement(hwnd, &wp)) return 0;
  RECT r = wp.rcNormalPosition;
  if (!(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW)) {
    HMONITOR mon = MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST);
    MONITORINFO mi;
    mi.cbSize = sizeof mi;
    if (mon && GetMonitorInfoA(mon, &mi)) {
      OffsetRect(&r, mi.rcWork.left - mi.rcMonitor.left, mi.rcWork.top - mi.rcMonitor.top);
    }
  }
  out->left = r.left;
  out->top = r.top;
  out->right = r.right;
  out->bottom = r.bottom;
  out->show = (int)wp.showCmd;
  out->minimized = IsIconic(hwnd) ? 1 : 0;
  return 1;
}
