// nc_select.h - choosing the NC program (commands 32771 and 32772): the open dialog or a
// handed-over path, the run items enabled, and the work block that encloses the program.
#pragma once
#include <windows.h>

// Command 32771 (select) and 32772 (select and define the best-fitting work block).
void ui_cmd_select_nc(HWND wnd, int id, LPARAM lparam);
// Runs the check pass over g_nc_path and makes the block that just encloses its cutting moves,
// with the work margins. 1 made, 0 when the program has an NC error (shown) or no layers fit.
int ui_fit_work_to_nc(HWND wnd);
