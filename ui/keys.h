// keys.h - the keyboard commands of the main window.
#pragma once
#include <windows.h>

// WM_KEYDOWN: view keys, function keys, command keys.
void ui_on_key_down(HWND wnd, int vk);
// WM_KEYUP: only Ctrl matters.
void ui_on_key_up(HWND wnd, int vk);

// The picture a user keeps (Ctrl+P, Ctrl+C, the image save, the print): a thinned screen is drawn
// once at full detail when [Define] DISPLAY GUIDANCE agrees, then the tool (when shown) and the
// axis triad with the origin marks are drawn into the back buffer. Returns 1 when they were drawn
// (0: no work model, nothing drawn); *saved is the work image they cover, null when it could not
// be kept. ui_end_kept_picture takes the overlays out of the back buffer again (the work is
// rendered anew when nothing was kept) and frees *saved.
int ui_begin_kept_picture(HWND wnd, HBITMAP* saved);
void ui_end_kept_picture(HWND wnd, int drawn, HBITMAP saved);
