// menu_state.h - check marks and grey states of menu 109, the window caption, and small
// services of the window procedure.
#pragma once
#include <windows.h>

// Sets every check mark from the option state and recomputes the pause-mode flag of g_checks.
void ui_update_menu_checks(HMENU menu);
// Grey and enable again the items a paused run forbids; both redraw the menu bar. The items are
// found by their command ids in the menu as it stands, so inserted plug-in items move nothing.
void ui_disable_menus_during_run(HWND wnd, HMENU menu);
void ui_enable_menus_after_run(HWND wnd, HMENU menu);
// Enables the model commands once a work model exists (built commands only).
void ui_enable_work_commands(HMENU menu);
// Enables the run and report items after an NC file was selected (built commands only).
void ui_enable_nc_commands(HMENU menu);
// Builds and sets the caption.
void ui_update_caption(HWND wnd);
// Builds the caption text into out (size bytes, always terminated).
void ui_build_caption(char* out, int size);
// Ends the inertial view spin: arrow class cursor, timer stopped, not spinning.
void ui_stop_view_spin(HWND wnd, UINT_PTR timer);
// 1 when the stored mouse position lies in [left, right) x [top, bottom).
int ui_mouse_in_rect(int left, int top, int right, int bottom);
extern POINT g_mouse_position;  // last mouse position in client coordinates
// The file name of path without its directory, with or without the extension.
void ui_path_file_name(const char* path, int with_extension, char* out, int size);
// Drive and directory of path.
void ui_path_drive_dir(const char* path, char* out, int size);
// The position of the item with command id in popup, -1 when absent.
int ui_menu_position_of(HMENU popup, UINT id);
