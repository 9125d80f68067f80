// command_panel.h - the two modeless windows of the main window made from dialogs: the command
// panel (226), whose buttons send the view keys, and the basis-point popup (225), shown while
// the right button is held near the control-coordinate origin.
//
//   ui_create_command_panel     at creation (never in batch mode), shown when its flag is set
//   ui_cmd_command_panel        command 213: show or hide it
//   ui_is_modeless_message      the message loop: Tab, Enter and mnemonics for the panels
//   ui_open_basis_point_popup   right button down near the origin; ui_close_basis_point_popup
//                               on its release
#pragma once
#include <windows.h>

// A button of the panel: its control id and the virtual key it sends.
struct UiPanelButton {
  int id;
  int key;
};
enum { UI_PANEL_BUTTONS = 20 };
extern const UiPanelButton ui_panel_buttons[UI_PANEL_BUTTONS];

extern HWND g_basis_point_popup;

INT_PTR CALLBACK ui_command_panel_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ui_basis_point_popup_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam);

// Creates the panel (hidden), measures it and shows it when g_show_command_panel is set.
void ui_create_command_panel(HWND main_window);
void ui_destroy_command_panel(void);
void ui_cmd_command_panel(HWND wnd, int id, LPARAM lparam);
// 1 when msg belongs to one of the modeless panels and the dialog manager handled it.
int ui_is_modeless_message(MSG* msg);

// The popup at the cursor when (x, y), in client coordinates, lies within 20 pixels (the sum of
// both distances) of the projected control-coordinate origin and a work model exists; 1 when
// shown. Any popup still shown is closed first.
int ui_open_basis_point_popup(HWND wnd, int x, int y);
void ui_close_basis_point_popup(void);
// Where the control-coordinate origin lies in the window (client coordinates).
void ui_basis_point_on_screen(int* x, int* y);
