// work_block.h - new blocks: the load-work command's first case (32784 without a file) from the
// current block definition ([DMFdata] INITIAL SIZE), and the two dialog definitions (32787 by two
// corners, 32901 about the work origin), each shown fitted in the view.
#pragma once
#include <windows.h>

// Makes the block of the definition and shows it; 1, or 0 when the layers could not be made.
// On an allocation failure it shows "Memory over! Try again!". The block has no file: the work
// path is emptied. place_tool 1: the control point and the default work offset of a loaded
// model are set before the block is shown.
int ui_cmd_new_block(HWND wnd, int place_tool);
// Shows the current model: view rotation, fit and projection, a fresh render of the whole area.
void ui_show_work(HWND wnd);

// 32787: a block by two corners (dialog 148); reversed corners are refused with a message and
// keep the current model.
void ui_cmd_define_work_2points(HWND wnd, int id, LPARAM lparam);
// 32901: a block placed about the work origin with margins (dialog 275).
void ui_cmd_define_work_origin(HWND wnd, int id, LPARAM lparam);
