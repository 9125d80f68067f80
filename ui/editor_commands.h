// editor_commands.h - the window's side of the external editor: the NC-edit command (32813,
// also sent after an NC selection with SELECT OPEN), the NC search's jump and the close at exit,
// and the definition files opened in their editors ([ExecEditor] EXEC_..._EDITOR).
#pragma once
#include <windows.h>

void ui_cmd_edit_nc(HWND wnd, int id, LPARAM lparam);
// The NC search picked line n (above 0): a linked editor moves to it.
void ui_editor_follow_pick(long line);
// At the window's destruction: CLOSE END closes an editor the program opened.
void ui_close_editor_at_exit(void);
// The arbor file (when one is loaded) and then the tool file in the tool-file editor.
void ui_edit_tool_files(HWND wnd);
// The controller (F3) or the machine file (F4) in its editor.
void ui_edit_definition_file(HWND wnd, int def_file);
// The report template "verify_form.def": the current directory's by its full path when it opens
// from there, else the one in the program directory.
void ui_edit_report_template(HWND wnd);
