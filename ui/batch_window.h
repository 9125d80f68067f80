// batch_window.h - the main window's side of the batch driver: it fills g_batch_window (commands
// sent to the main window and completed, the paint, the end, the paths handed over) and runs the
// driver from the start-up timer.
#pragma once
#include <windows.h>

// Fills g_batch_window for wnd (the main window's creation).
void ui_connect_batch(HWND wnd);
// The start-up timer: the batch driver, once.
void ui_run_startup_batch(HWND wnd);
