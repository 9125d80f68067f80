// run_window.h - the main window's side of a run: the run hooks, the run commands and the
// paused-run timer.
#pragma once
#include <windows.h>

// Fills g_run_window for the main window (at window creation).
void ui_install_run_hooks(HWND wnd);
// The arm of the machining run commands (32774-32778, 32831) and of their resume posts: the run
// engine decides itself whether the command starts, resumes or is refused.
void ui_cmd_run(HWND wnd, int id, LPARAM lparam);
// The high-speed runs (32881, 32882) and their resume.
void ui_cmd_run_high_speed(HWND wnd, int id, LPARAM lparam);
// The simulator plug-in commands 32941-32943.
void ui_cmd_run_plugin(HWND wnd, int id, LPARAM lparam);
// TIMER_PAUSED_RUN: blinks the pause text, resumes a run whose wait is over, drops the timer
// once no run is paused.
void ui_on_paused_run_timer(HWND wnd);
// 1 when a command that must not run under a run is to be refused now: a run is active, and the
// command is not the resume of the paused one.
int ui_run_refuses(int id);
// The G key: resumes a paused run that waits for no marker (1 when there was one).
int ui_resume_paused_run(HWND wnd);
// The abort key (by_key 1) and the ESC pane (0): abandons a paused run; the menus come back.
// The key leaves no wait for a marker file, the pane every wait. 1 when a run was paused.
int ui_abort_paused_run(HWND wnd, int by_key);
