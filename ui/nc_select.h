// nc_select.h - choosing the NC program (command 32771).
#pragma once
#include <windows.h>

// The NC open dialog in the NC data folder with the configured file pattern: 1 and the chosen
// path in out (size bytes), 0 when cancelled.
int ui_open_nc_file_dialog(HWND wnd, char* out, int size);
// Command 32771: makes the chosen (or handed-over) NC file the current one and enables the run
// and report items.
void ui_cmd_select_nc(HWND wnd, int id, LPARAM lparam);
