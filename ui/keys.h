// keys.h - the keyboard commands of the main window.
#pragma once
#include <windows.h>

// WM_KEYDOWN: view keys, function keys, command keys.
void ui_on_key_down(HWND wnd, int vk);
// WM_KEYUP: only Ctrl matters.
void ui_on_key_up(HWND wnd, int vk);
