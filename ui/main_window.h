// main_window.h - the main window procedure and its message handlers.
#pragma once
#include <windows.h>

LRESULT CALLBACK ui_main_window_proc(HWND wnd, UINT msg, WPARAM wparam, LPARAM lparam);
int ui_on_create(HWND wnd);
void ui_on_size(HWND wnd, WPARAM kind, int width, int height);
void ui_on_destroy(HWND wnd);
INT_PTR CALLBACK ui_version_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
// The two frame corrections for invisible resize borders of the running Windows version.
void ui_frame_offsets_for_os(int code, int border, int* main_offset, int* side_offset);
