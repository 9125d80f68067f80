// dropped_files.h - files dropped on the main window (WM_DROPFILES).
#pragma once
#include <windows.h>
#include <shellapi.h>

// Sorts the dropped files by kind and sends each kind's command with its path handed over, in
// the fixed order machine, controller, tool file, colour scheme, work model, NC program; each
// pass takes the first file of its kind only. ctrl: the Ctrl key was held (a model becomes the
// base model). Finishes the drop; returns 0.
LRESULT ui_on_drop_files(HWND wnd, HDROP drop, int ctrl);
