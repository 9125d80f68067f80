// main_window.h - the main window procedure and its message handlers.
#pragma once
#include <windows.h>

LRESULT CALLBACK ui_main_window_proc(HWND wnd, UINT msg, WPARAM wparam, LPARAM lparam);
int ui_on_create(HWND wnd);
void ui_on_size(HWND wnd, WPARAM kind, int width, int height);
void ui_on_destroy(HWND wnd);
INT_PTR CALLBACK ui_version_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
// Where the command panel and the tool display window go for a main window rectangle on a
// screen's work area: flush with its lower right corner, side by side, each inside the screen; the
// tool window above the panel when the two do not fit side by side.
void ui_modeless_positions(const RECT* main, const RECT* screen, POINT* panel, POINT* tool);
// Moves the shown modeless windows to those places (sizes kept), shows and repaints them.
void ui_place_modeless_windows(HWND wnd);
// The two frame corrections for invisible resize borders of the running Windows version.
void ui_frame_offsets_for_os(int code, int border, int* main_offset, int* side_offset);
