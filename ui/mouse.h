// mouse.h - the mouse arms of the main window procedure (each returns 0) and their state.
#pragma once
#include <windows.h>

#include <cstdint>

LRESULT ui_on_left_button_down(HWND wnd, WPARAM wparam, LPARAM lparam);
LRESULT ui_on_mouse_move(HWND wnd, WPARAM wparam, LPARAM lparam);
LRESULT ui_on_left_button_up(HWND wnd, WPARAM wparam, LPARAM lparam);
LRESULT ui_on_right_button_down(HWND wnd, WPARAM wparam, LPARAM lparam);
LRESULT ui_on_right_button_up(HWND wnd, WPARAM wparam, LPARAM lparam);
LRESULT ui_on_mouse_wheel(HWND wnd, WPARAM wparam, LPARAM lparam);

extern int g_popup_menu_open;   // the tool popup was just shown: the next press closed it
extern int g_rbutton_held;
extern int g_measure_drag;
extern int g_measure_kind;      // 0 none, 1 stop cell with its height, 2 without
// The clock of the drag steps and the fling test (milliseconds).
extern DWORD (*g_mouse_clock)(void);
