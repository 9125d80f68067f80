// view_window.h - a real window for the window-side tests whose client area is the view:
// its paint message paints through the view.
#pragma once
#include <windows.h>

#include "view/view.h"
#include "view/view_state.h"

enum { VIEW_TEST_CLIENT_W = VIEW_PANEL_WIDTH + 600, VIEW_TEST_CLIENT_H = VIEW_PANEL_TOP + 400 };

inline LRESULT CALLBACK view_test_window_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) {
    view_paint(w, nullptr);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

// A shown, not activated window of that client size at the screen's corner (class registered
// under the given name), or null.
inline HWND view_test_window(const char* class_name) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = view_test_window_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = class_name;
  RegisterClassA(&wc);
  RECT r = {0, 0, VIEW_TEST_CLIENT_W, VIEW_TEST_CLIENT_H};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  HWND w = CreateWindowA(class_name, "view", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left,
                         r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
  if (w) ShowWindow(w, SW_SHOWNOACTIVATE);
  return w;
}

// The axis triad's corner of the view (its arrows and letters lie inside): pixels the paint
// draws over the work image. Coordinates relative to the view rectangle's left and top.
enum { VIEW_TRIAD_CORNER = 90 };
inline bool view_in_triad_corner(int x, int y, int view_height) {
  return x < VIEW_TRIAD_CORNER && y >= view_height - VIEW_TRIAD_CORNER;
}
