// report_command.cpp - the cutting report command: check pass, NC error report, report file.
#include "ui/report_command.h"

#include "nc/interpreter.h"
#include "runs/cutting_report.h"
#include "runs/run_messages.h"
#include "shell/command_line.h"

void ui_cmd_write_report(HWND wnd, int id, LPARAM lparam) {
  (void)id;
  HCURSOR old = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  int error = run_check_for_report(wnd);
  if (error > 0) run_report_error(wnd, g_batch_mode, g_nc_path, error + 100);  // logged when nobody answers
  else run_write_cutting_report(wnd, lparam == 1);
  SetCursor(old);
}
