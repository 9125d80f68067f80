// color_settings.h - the colour dialog (218) and the application of colour edits.
//
// The dialog edits g_color_edit (shell/colors.h), the 24 keyed colours in its own order; OK hands
// them to ui_apply_color_edits, which releases and rebuilds only the pens and brushes of colours
// that really changed. A colour-scheme drop applies its edits the same way.
#pragma once
#include <windows.h>

// For every edit entry that differs from the live table: the live colour takes it, and the view
// objects drawn in it are made again. Shade ramps bound to the other colouring mode (pens 1-7
// while colouring by direction, the cut directions while colouring by tool) keep their brushes:
// the colour-mode commands rebuild those. Returns the number of colours that changed.
int ui_apply_color_edits(void);

// The swatch brushes the dialog holds now (released when it ends): tests of its leaks.
int ui_color_swatch_brushes(void);

INT_PTR CALLBACK ui_color_settings_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
// Command 32779: the dialog, and a view redraw after OK.
void ui_cmd_colors(HWND wnd, int id, LPARAM lparam);
