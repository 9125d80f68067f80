// run_window.h - the main window's side of a run: the run hooks, the run commands and the
// paused-run timer.
#pragma once
#include <windows.h>

// Fills g_run_window for the main window (at window creation).
void ui_install_run_hooks(HWND wnd);
// The arm of the machining run commands (32774-32778, 32831) and of their resume posts: the run
// engine decides itself whether the command starts, resumes or is refused.
void ui_cmd_run(HWND wnd, int id, LPARAM lparam);
// TIMER_PAUSED_RUN: resumes a run whose wait is over, drops the timer once no run is paused.
void ui_on_paused_run_timer(HWND wnd);
