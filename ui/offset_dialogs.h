// offset_dialogs.h - the D/H offset-code dialog (234) and the work-coordinate dialog (263).
//
// Both edit a private copy of a controller table, write it into g_controller on OK and, with
// "Modify CTL-File" ticked and a value really changed, have the controller file rewritten.
//
//   ui_cmd_offset_codes        commands D codes and H codes
//   ui_cmd_work_coordinates    command work coordinates
#pragma once
#include <windows.h>

// "Modify CTL-File": one switch for both dialogs, kept while the program runs.
extern int g_modify_ctl_file;

INT_PTR CALLBACK ui_offset_codes_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ui_work_coordinates_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);

void ui_cmd_offset_codes(HWND wnd, int id, LPARAM lparam);
void ui_cmd_work_coordinates(HWND wnd, int id, LPARAM lparam);
