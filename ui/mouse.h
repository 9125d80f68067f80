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
// A legacy wheel driver's roll message (g_wheel_roll_message) posted to wnd as WM_MOUSEWHEEL,
// with the Ctrl and Shift keys held: 1 when msg was that message, else 0 (nothing done).
int ui_post_legacy_wheel(HWND wnd, UINT msg, WPARAM wparam, LPARAM lparam);
// Timer 1: the held jog pane's next step.
void ui_on_jog_timer(HWND wnd);

extern int g_popup_menu_open;   // the tool popup was just shown: the next press closed it
extern int g_rbutton_held;
extern int g_measure_drag;
extern int g_measure_kind;      // 0 none, 1 stop cell with its height, 2 without
extern int g_hand_drag;         // the mouse tool of a hand-tool drag, 0 outside one
extern int g_jog_field;         // the pressed jog pane: 1-6 (view_jog_field_at), -1 left, 0 none
extern double g_jog_speed;      // NC units a jog tick, 1.0 at each press
// The clock of the drag steps and the fling test (milliseconds).
extern DWORD (*g_mouse_clock)(void);
