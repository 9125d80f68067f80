// report_command.h - the cutting report command (32773): the check pass over the whole NC
// program, then the report of its figures. lParam 1 writes it without opening it afterwards.
#pragma once
#include <windows.h>

void ui_cmd_write_report(HWND wnd, int id, LPARAM lparam);
