// keys.h - the keyboard commands of the main window.
#pragma once
#include <windows.h>

// WM_KEYDOWN: view keys, function keys, command keys.
void ui_on_key_down(HWND wnd, int vk);
// WM_KEYUP: only Ctrl matters.
void ui_on_key_up(HWND wnd, int vk);

// The picture a user keeps (Ctrl+P, Ctrl+C, the image-save command): a thinned screen is drawn
// once at full detail when [Define] DISPLAY GUIDANCE agrees, then the tool (when shown) and the
// axis triad with the origin marks are drawn into the back buffer. Returns what
// ui_end_kept_picture needs to take the overlays out of the back buffer again (null: nothing was
// drawn, no work model).
void* ui_begin_kept_picture(HWND wnd);
void ui_end_kept_picture(HWND wnd, void* kept);
