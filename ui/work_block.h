// work_block.h - the load-work command (32784) for its first case: a new block from the current
// block definition, shown fitted in the view.
#pragma once
#include <windows.h>

enum { IDM_LOAD_WORK = 32784 };

// Makes the block of the definition ([DMFdata] INITIAL SIZE or the block dialog) and shows it.
// Returns 1, or 0 after "Memory over! Try again!" when the layers could not be allocated.
int ui_cmd_new_block(HWND wnd);
