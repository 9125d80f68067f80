// tool_window.h - the tool display window (dialog 214) and command 32816 that shows and closes it.
#pragma once
#include <windows.h>

// What the next WM_PAINT of the window paints: 0 everything, 1 the current tool, 2 the slots.
// The runs set it (or pass it as the WM_PAINT's wParam); WM_PAINT resets 1 and 2 to 0.
extern int g_tool_window_paint_request;

INT_PTR CALLBACK ui_tool_display_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
// Creates the window beside the main window (nothing in batch mode or when it exists).
void ui_open_tool_window(HWND main);
void ui_cmd_tool_window(HWND wnd, int id, LPARAM lparam);
// After a tool change: the tool at its place in the main view with the axis triad (when a work
// model exists and the tool display is on), and the tool-change sound (when sounds are on).
void ui_redraw_tool_in_view(HWND main);
void ui_play_tool_change(int mode);  // SoundPlay
