// work_block.h - the load-work command (32784) for its first case: a new block from the current
// block definition ([DMFdata] INITIAL SIZE or the block dialog), shown fitted in the view.
#pragma once
#include <windows.h>

// The command arm. An empty work path makes the new block; until the open dialog exists the
// path is always empty. On an allocation failure it shows "Memory over! Try again!".
void ui_cmd_load_work(HWND wnd, int id, LPARAM lparam);
// Makes the block of the definition and shows it; 1, or 0 when the layers could not be made.
int ui_cmd_new_block(HWND wnd);
