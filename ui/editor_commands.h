// editor_commands.h - the window's side of the external editor: the NC-edit command (32813,
// also sent after an NC selection with SELECT OPEN), the NC search's jump and the close at exit.
#pragma once
#include <windows.h>

void ui_cmd_edit_nc(HWND wnd, int id, LPARAM lparam);
// The NC search picked line n (above 0): a linked editor moves to it.
void ui_editor_follow_pick(long line);
// At the window's destruction: CLOSE END closes an editor the program opened.
void ui_close_editor_at_exit(void);
