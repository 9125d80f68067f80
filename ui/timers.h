// timers.h - the timers of the main window (TimerId in ui_state.h).
#pragma once
#include <windows.h>

// WM_TIMER: runs the handler of id; other ids are ignored.
void ui_on_timer(HWND wnd, int id);
