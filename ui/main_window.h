// main_window.h - the main window procedure and its message handlers.
#pragma once
#include <windows.h>

LRESULT CALLBACK ui_main_window_proc(HWND wnd, UINT msg, WPARAM wparam, LPARAM lparam);
int ui_on_create(HWND wnd);
void ui_on_destroy(HWND wnd);
INT_PTR CALLBACK ui_version_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
