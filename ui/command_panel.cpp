// command_panel.cpp - the command panel (226) and the basis-point popup (225); see
// command_panel.h.
#include "ui/command_panel.h"

#include <stdio.h>
#include <stdlib.h>

#include "nc/interpreter.h"
#include "resources/dialogs_options.h"
#include "resources/resource_ids.h"
#include "shell/command_line.h"
#include "shell/message_file.h"
#include "shell/startup.h"
#include "ui/commands.h"
#include "ui/main_window.h"
#include "ui/menu_state.h"
#include "ui/option_dialogs.h"
#include "ui/ui_state.h"
#include "view/projection.h"
#include "view/view_pick.h"
#include "work/work_model.h"

HWND g_basis_point_popup;

// In the order of g_command_panel_labels slots 1-20.
const UiPanelButton ui_panel_buttons[UI_PANEL_BUTTONS] = {
    {165, 'R'}, {184, 'F'}, {223, 'Z'}, {218, 'W'}, {222, 'S'}, {175, '1'}, {176, '2'},
    {177, '3'}, {178, '4'}, {217, '5'}, {214, '6'}, {215, '7'}, {216, '8'}, {219, '9'},
    {224, '0'}, {182, 'U'}, {183, 'D'}, {185, 'P'}, {221, 'C'}, {220, 'B'},
};
enum { PANEL_UNDO = 221, PANEL_BACKUP = 220 };

static void panel_init(HWND dlg) {
  SetWindowTextA(dlg, g_command_panel_labels[0]);
  for (int i = 0; i < UI_PANEL_BUTTONS; i++) SetDlgItemTextA(dlg, ui_panel_buttons[i].id, g_command_panel_labels[i + 1]);
}

static int panel_key(HWND dlg, int id) {
  for (const UiPanelButton& b : ui_panel_buttons)
    if (b.id == id) return b.key;
  return 0;
}

INT_PTR CALLBACK ui_command_panel_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_INITDIALOG:
      panel_init(dlg);
      return FALSE;
    case WM_MOVE:
    case WM_NCMOUSEMOVE:
      SetFocus((HWND)g_main_window);
      return FALSE;
    case WM_COMMAND: {
      int id = LOWORD(wparam);
      if (id == IDOK) {
        SetFocus((HWND)g_main_window);
        return FALSE;
      }
      int key = panel_key(dlg, id);
      if (!key) return FALSE;
      // The view keys act on the view, not on the cell under the cursor; undo and backup pick
      // nothing anyway and leave the switch alone.
      if (id != PANEL_UNDO && id != PANEL_BACKUP) g_view_pick.suppress_next = 1;
      SendMessageA((HWND)g_main_window, WM_KEYDOWN, (WPARAM)key, 0);
      return TRUE;
    }
  }
  return FALSE;
}

void ui_create_command_panel(HWND wnd) {
  if (g_batch_mode || g_command_panel) return;
  g_command_panel = CreateDialogParamA((HINSTANCE)g_instance, MAKEINTRESOURCEA(IDD_COMMAND_PANEL), wnd,
                                       ui_command_panel_dialog_proc, 0);
  if (!g_command_panel) return;
  RECT r;
  GetWindowRect(g_command_panel, &r);
  g_command_panel_size[0] = r.right - r.left;
  g_command_panel_size[1] = r.bottom - r.top;
  if (g_show_command_panel) ui_place_modeless_windows(wnd);
}

void ui_destroy_command_panel(void) {
  if (g_command_panel) DestroyWindow(g_command_panel);
  g_command_panel = nullptr;
}

void ui_cmd_command_panel(HWND wnd, int id, LPARAM lparam) {
  if (!g_command_panel) ui_create_command_panel(wnd);
  if (!g_command_panel) return;
  g_show_command_panel = !g_show_command_panel;
  if (!g_show_command_panel) ShowWindow(g_command_panel, SW_HIDE);
  ui_place_modeless_windows(wnd);  // the panel at its place, the tool window beside it
  ui_update_menu_checks(g_main_menu);
  SetFocus(wnd);
}

// The keys of the main window's menu (Alt with a letter, F10 and Alt alone).
static int is_menu_key(UINT message) {
  return message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR || message == WM_SYSDEADCHAR;
}

int ui_is_modeless_message(MSG* msg) {
  HWND panels[2] = {g_command_panel, g_tool_dialog};
  for (HWND p : panels) {
    if (!p || !IsWindow(p) || (msg->hwnd != p && !IsChild(p, msg->hwnd))) continue;
    // The menu keys belong to the main window, whichever of the program's windows has the
    // focus: the panel's own mnemonics would take Alt+W for its zoom button otherwise.
    if (is_menu_key(msg->message) && g_main_window) {
      msg->hwnd = (HWND)g_main_window;
      return 0;
    }
    if (IsDialogMessageA(p, msg)) return 1;
  }
  return 0;
}

// ---- 225 basis-point popup ----

static const UiDialogText k_basis_texts[] = {{IDC_BASIS_HEAD, "Control Basis Point is"},
                                             {IDC_BASIS_STATE, "same as Machine Basis Point."},
                                             {IDC_BASIS_X_LABEL, "X :"},
                                             {IDC_BASIS_Y_LABEL, "Y :"},
                                             {IDC_BASIS_Z_LABEL, "Z :"},
                                             {IDC_BASIS_NOTE, "in Machine Coordinate."}};

static void basis_init(HWND dlg) {
  ui_set_english_texts(dlg, k_basis_texts, (int)(sizeof k_basis_texts / sizeof k_basis_texts[0]));
  ui_make_topmost(dlg);
  static const int fields[3] = {IDC_BASIS_X, IDC_BASIS_Y, IDC_BASIS_Z};
  int differs = 0;
  for (int a = 0; a < 3; a++) {
    char text[32];
    snprintf(text, sizeof text, "%9.3f", g_nc_modal.work_offset[a]);
    SetDlgItemTextA(dlg, fields[a], text);
    if (g_nc_modal.work_offset[a] != 0.0) differs = 1;
  }
  if (differs)
    SetDlgItemTextA(dlg, IDC_BASIS_STATE, g_english_ui ? "different from Machine One." : "下記のようにズレがあります");
}

INT_PTR CALLBACK ui_basis_point_popup_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_INITDIALOG:
      basis_init(dlg);
      return TRUE;
    case WM_COMMAND:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      // A modeless dialog is ended by destroying it: ending it as a modal one would only hide it.
      if (dlg == g_basis_point_popup) ui_close_basis_point_popup();
      else DestroyWindow(dlg);
      return TRUE;
  }
  return FALSE;
}

void ui_basis_point_on_screen(int* x, int* y) {
  // The origin in model coordinates: X and Y relative to the grid's first cell, Z absolute.
  int32_t sx = 0, sy = 0;
  view_project_point_int(g_nc_modal.work_offset[0] - g_work.origin_x, g_nc_modal.work_offset[1] - g_work.origin_y,
                         g_nc_modal.work_offset[2], &sx, &sy);
  *x = sx;
  *y = sy;
}

int ui_open_basis_point_popup(HWND wnd, int x, int y) {
  ui_close_basis_point_popup();
  if (!ui_work_exists()) return 0;
  int ox, oy;
  ui_basis_point_on_screen(&ox, &oy);
  if (abs(x - ox) + abs(y - oy) > 20) return 0;
  g_basis_point_popup = CreateDialogParamA((HINSTANCE)g_instance, MAKEINTRESOURCEA(IDD_BASIS_POINT), wnd,
                                           ui_basis_point_popup_proc, 0);
  if (!g_basis_point_popup) return 0;
  POINT at = {x, y};
  ClientToScreen(wnd, &at);
  SetWindowPos(g_basis_point_popup, HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  return 1;
}

void ui_close_basis_point_popup(void) {
  HWND popup = g_basis_point_popup;
  g_basis_point_popup = nullptr;
  if (popup) DestroyWindow(popup);
}
