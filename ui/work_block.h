// work_block.h - the load-work command's first case (32784 without a file): a new block from the current
// block definition ([DMFdata] INITIAL SIZE or the block dialog), shown fitted in the view.
#pragma once
#include <windows.h>

// Makes the block of the definition and shows it; 1, or 0 when the layers could not be made.
// On an allocation failure it shows "Memory over! Try again!". The block has no file: the work
// path is emptied.
int ui_cmd_new_block(HWND wnd);
// Shows the current model: view rotation, fit and projection, a fresh render of the whole area.
void ui_show_work(HWND wnd);
