// offset_dialogs.cpp - the offset-code dialog (234, D or H table) and the work-coordinate dialog
// (263).
//
// Each dialog copies its table when it opens and edits the copy one tab at a time: the rows of
// the current tab are read back into the copy before the tab changes and on OK. A field whose
// text is still the one the dialog wrote keeps the copy's exact value, so that opening a tab and
// pressing OK changes nothing (the fields show three decimals only) and leaves the controller
// file alone. A field that holds no number, or one out of range (offsets are floats, work
// coordinates lengths), is refused: the tab stays, OK keeps the dialog open, the copy keeps its
// value.
#include "ui/offset_dialogs.h"

#include <commctrl.h>
#include <stdio.h>
#include <string.h>

#include "definitions/controller.h"
#include "definitions/ctl_rewrite.h"
#include "resources/dialogs_definitions.h"
#include "resources/resource_ids.h"
#include "shell/message_file.h"
#include "shell/numbers.h"
#include "shell/startup.h"
#include "ui/file_dialogs.h"

int g_modify_ctl_file;

namespace {

enum {
  OFFSET_TABS = 50, OFFSET_ROWS = 20, OFFSET_LAST_CODE = CTL_TABLE_SIZE - 1,
  WORK_TABS = 20, WORK_ROWS = 10, WORK_LAST_ENTRY = CTL_WORK_COORD_COUNT - 1
};

// ---- helpers shared by both dialogs ----

void add_tab(HWND tabs, int index, const char* text) {
  TCITEMA item = {};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char*>(text);
  SendMessageA(tabs, TCM_INSERTITEMA, (WPARAM)index, (LPARAM)&item);
}

int current_tab(HWND dlg) { return (int)SendDlgItemMessageA(dlg, IDC_TABLE_TABS, TCM_GETCURSEL, 0, 0); }

void prepare_dialog(HWND dlg) {
  app_apply_dialog_theme(dlg);
  SetWindowPos(dlg, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  CheckDlgButton(dlg, IDC_MODIFY_CTL_FILE, g_modify_ctl_file ? BST_CHECKED : BST_UNCHECKED);
  if (g_english_ui) SetDlgItemTextA(dlg, IDC_MODIFY_CTL_FILE, "Modify CTL-File");
  if (g_english_ui) SetDlgItemTextA(dlg, IDCANCEL, "Cancel");
}

// ---- dialog 234: the D or H offsets ----

struct OffsetCopy {
  int kind;  // DefRewriteKind
  int wear;  // 1 when the controller keeps wear values
  float offsets[CTL_TABLE_SIZE], wears[CTL_TABLE_SIZE];
  char shown_offset[OFFSET_ROWS + 1][UI_FIELD_TEXT_SIZE], shown_wear[OFFSET_ROWS + 1][UI_FIELD_TEXT_SIZE];
};

int g_offset_kind;  // the command's choice for the next dialog
OffsetCopy* g_offset_copy;

float* table_offsets(int kind) { return kind == DEF_REWRITE_D ? g_controller.d_offsets : g_controller.h_offsets; }
float* table_wear(int kind) { return kind == DEF_REWRITE_D ? g_controller.d_wear : g_controller.h_wear; }

void paint_offset_tab(HWND dlg, int tab) {
  OffsetCopy* c = g_offset_copy;
  for (int r = 1; r <= OFFSET_ROWS; r++) {
    int code = OFFSET_ROWS * tab + r;
    int used = code <= OFFSET_LAST_CODE;
    char label[16] = "";
    if (used) snprintf(label, sizeof label, "%c%02d", c->kind == DEF_REWRITE_D ? 'D' : 'H', code);
    SetDlgItemTextA(dlg, IDC_CODE_LABEL + r, label);
    c->shown_offset[r][0] = c->shown_wear[r][0] = 0;
    if (used) {
      ui_show_field_number(dlg, IDC_CODE_OFFSET + r, "%9.3f", c->offsets[code], c->shown_offset[r]);
      ui_show_field_number(dlg, IDC_CODE_WEAR + r, "%9.3f", c->wears[code], c->shown_wear[r]);
    } else {
      SetDlgItemTextA(dlg, IDC_CODE_OFFSET + r, "");
      SetDlgItemTextA(dlg, IDC_CODE_WEAR + r, "");
    }
    EnableWindow(GetDlgItem(dlg, IDC_CODE_LABEL + r), used);
    EnableWindow(GetDlgItem(dlg, IDC_CODE_OFFSET + r), used);
    EnableWindow(GetDlgItem(dlg, IDC_CODE_WEAR + r), used && c->wear);
  }
}

// One float field of a row into the copy; 0 (told, the copy unchanged) when it is refused.
int take_float_field(HWND dlg, int id, const char* shown, float* value) {
  double v;
  if (!ui_take_field(dlg, id, shown, *value, APP_FLOAT_LIMIT, 0, &v)) return 0;
  *value = (float)v;
  return 1;
}

// 1 when every row of the tab was read into the copy; 0 at the first refused field.
int read_offset_tab(HWND dlg, int tab) {
  OffsetCopy* c = g_offset_copy;
  for (int r = 1; r <= OFFSET_ROWS; r++) {
    int code = OFFSET_ROWS * tab + r;
    if (code > OFFSET_LAST_CODE) break;
    if (!take_float_field(dlg, IDC_CODE_OFFSET + r, c->shown_offset[r], &c->offsets[code])) return 0;
    if (c->wear && !take_float_field(dlg, IDC_CODE_WEAR + r, c->shown_wear[r], &c->wears[code])) return 0;
  }
  return 1;
}

void init_offset_dialog(HWND dlg) {
  OffsetCopy* c = new OffsetCopy();
  g_offset_copy = c;
  c->kind = g_offset_kind;
  c->wear = g_controller.offset_memory_type > OFFSET_MEMORY_A;
  memcpy(c->offsets, table_offsets(c->kind), sizeof c->offsets);
  memcpy(c->wears, table_wear(c->kind), sizeof c->wears);
  prepare_dialog(dlg);
  const char* title = c->kind == DEF_REWRITE_D
                          ? (g_english_ui ? "Setting of D-CODE" : "工具径補正値(D-CODE)設定")
                          : (g_english_ui ? "Setting of H-CODE" : "工具長補正値(H-CODE)設定");
  SetWindowTextA(dlg, title);
  const char* offset_head = g_english_ui ? "Offset" : "補正値";
  const char* wear_head = g_english_ui ? "Wear" : "磨耗値";
  SetDlgItemTextA(dlg, IDC_CODE_OFFSET_HEAD_LEFT, offset_head);
  SetDlgItemTextA(dlg, IDC_CODE_OFFSET_HEAD_RIGHT, offset_head);
  SetDlgItemTextA(dlg, IDC_CODE_WEAR_HEAD_LEFT, wear_head);
  SetDlgItemTextA(dlg, IDC_CODE_WEAR_HEAD_RIGHT, wear_head);
  HWND tabs = GetDlgItem(dlg, IDC_TABLE_TABS);
  for (int k = 0; k < OFFSET_TABS; k++) {
    char text[8];
    snprintf(text, sizeof text, k < 5 ? "%02d" : "%d", OFFSET_ROWS * k + 1);
    add_tab(tabs, k, text);
  }
  paint_offset_tab(dlg, 0);
}

// OK: the copy becomes the table; the file is rewritten when asked and something changed. 0 when
// a field was refused: nothing is stored.
int accept_offsets(HWND dlg) {
  OffsetCopy* c = g_offset_copy;
  if (!read_offset_tab(dlg, current_tab(dlg))) return 0;
  float* offsets = table_offsets(c->kind);
  float* wear = table_wear(c->kind);
  int changed = 0;
  for (int code = 1; code <= OFFSET_LAST_CODE; code++)
    if (offsets[code] != c->offsets[code] || (c->wear && wear[code] != c->wears[code])) changed = 1;
  memcpy(offsets, c->offsets, sizeof c->offsets);
  if (c->wear) memcpy(wear, c->wears, sizeof c->wears);
  if (g_modify_ctl_file && changed) def_rewrite_ctl_offsets(c->kind);
  return 1;
}

void end_offset_dialog(HWND dlg, int result) {
  delete g_offset_copy;
  g_offset_copy = nullptr;
  EndDialog(dlg, result);
}

// ---- dialog 263: the work coordinate systems ----

struct WorkCopy {
  WorkCoord coords[CTL_WORK_COORD_COUNT];
  char shown[WORK_ROWS * 3][UI_FIELD_TEXT_SIZE];
};

WorkCopy* g_work_copy;

double* work_value(WorkCoord* w, int axis) { return axis == 0 ? &w->x : axis == 1 ? &w->y : &w->z; }

void work_label(int entry, char* text, size_t size) {
  if (g_controller.dialect != NC_DIALECT_NORMAL) snprintf(text, size, "%d", entry);
  else if (entry <= 6) snprintf(text, size, "%d(G5%d)", entry, entry + 3);
  else snprintf(text, size, "%d(P%d)", entry, entry - 6);
}

void paint_work_tab(HWND dlg, int tab) {
  for (int r = 1; r <= WORK_ROWS; r++) {
    int entry = WORK_ROWS * tab + r;
    char label[32];
    work_label(entry, label, sizeof label);
    SetDlgItemTextA(dlg, IDC_WORK_LABEL + r, label);
    for (int a = 0; a < 3; a++) {
      int field = 3 * (r - 1) + a;
      ui_show_field_number(dlg, IDC_WORK_FIELD + field, "%10.3f", *work_value(&g_work_copy->coords[entry], a),
                g_work_copy->shown[field]);
    }
  }
}

// Evaluates one field into the copy and shows the value it now holds. A field that holds no
// number keeps its text and the copy its value; tell: it is refused with its message, and 0.
int evaluate_work_field(HWND dlg, int tab, int field, int tell) {
  int entry = WORK_ROWS * tab + field / 3 + 1;
  double* v = work_value(&g_work_copy->coords[entry], field % 3);
  int id = IDC_WORK_FIELD + field;
  double value;
  if (!ui_get_field_expression(dlg, id, g_work_copy->shown[field], *v, APP_LENGTH_LIMIT, &value)) {
    if (tell) ui_tell_refused_field(dlg, id);
    return 0;
  }
  *v = value;
  ui_show_field_number(dlg, id, "%10.3f", *v, g_work_copy->shown[field]);
  return 1;
}

int read_work_tab(HWND dlg, int tab) {
  for (int field = 0; field < WORK_ROWS * 3; field++)
    if (!evaluate_work_field(dlg, tab, field, 1)) return 0;
  return 1;
}

void init_work_dialog(HWND dlg) {
  g_work_copy = new WorkCopy();
  memcpy(g_work_copy->coords, g_controller.work_coords, sizeof g_work_copy->coords);
  prepare_dialog(dlg);
  if (g_english_ui) {
    SetWindowTextA(dlg, "Setting of Workpiece Coordinate");
    SetDlgItemTextA(dlg, IDC_WORK_TITLE, "Workpiece Coordnate");
    SetDlgItemTextA(dlg, IDC_WORK_NUMBER, "No");
  }
  for (int a = 0; a < 3; a++) {
    char text[4] = {g_controller.axis_letters[a] ? g_controller.axis_letters[a] : "XYZ"[a], ' ', 0};
    SetDlgItemTextA(dlg, IDC_WORK_AXIS_X + a, text);
  }
  HWND tabs = GetDlgItem(dlg, IDC_TABLE_TABS);
  for (int t = 0; t < WORK_TABS; t++) {
    char text[8];
    snprintf(text, sizeof text, "%d", WORK_ROWS * t + 1);
    add_tab(tabs, t, text);
  }
  paint_work_tab(dlg, 0);
}

int accept_work_coordinates(HWND dlg) {
  if (!read_work_tab(dlg, current_tab(dlg))) return 0;
  int changed = 0;
  for (int n = 1; n <= WORK_LAST_ENTRY; n++) {
    const WorkCoord& a = g_controller.work_coords[n];
    const WorkCoord& b = g_work_copy->coords[n];
    if (a.x != b.x || a.y != b.y || a.z != b.z) changed = 1;
  }
  memcpy(g_controller.work_coords, g_work_copy->coords, sizeof g_work_copy->coords);
  if (g_modify_ctl_file && changed) def_rewrite_ctl_work_coordinates();
  return 1;
}

void end_work_dialog(HWND dlg, int result) {
  delete g_work_copy;
  g_work_copy = nullptr;
  EndDialog(dlg, result);
}

// The tab change: the old tab is read before the switch, the new one painted after it. A tab
// with a refused field is not left: TRUE then stops the change.
INT_PTR on_tab_notify(HWND dlg, LPARAM lparam, int (*read)(HWND, int), void (*paint)(HWND, int)) {
  const NMHDR* h = (const NMHDR*)lparam;
  if (h->idFrom != IDC_TABLE_TABS) return FALSE;
  if (h->code == TCN_SELCHANGING && !read(dlg, current_tab(dlg))) {
    SetWindowLongPtrA(dlg, DWLP_MSGRESULT, TRUE);
    return TRUE;
  }
  if (h->code == TCN_SELCHANGE) paint(dlg, current_tab(dlg));
  return FALSE;
}

}  // namespace

INT_PTR CALLBACK ui_offset_codes_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_INITDIALOG:
      init_offset_dialog(dlg);
      return TRUE;
    case WM_NOTIFY:
      return g_offset_copy ? on_tab_notify(dlg, lparam, read_offset_tab, paint_offset_tab) : FALSE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_MODIFY_CTL_FILE:
          g_modify_ctl_file = IsDlgButtonChecked(dlg, IDC_MODIFY_CTL_FILE) == BST_CHECKED;
          return TRUE;
        case IDOK:
          if (accept_offsets(dlg)) end_offset_dialog(dlg, IDOK);
          return TRUE;
        case IDCANCEL:
          end_offset_dialog(dlg, IDCANCEL);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

INT_PTR CALLBACK ui_work_coordinates_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_INITDIALOG:
      init_work_dialog(dlg);
      return TRUE;
    case WM_NOTIFY:
      return g_work_copy ? on_tab_notify(dlg, lparam, read_work_tab, paint_work_tab) : FALSE;
    case WM_COMMAND: {
      int id = LOWORD(wparam);
      if (id >= IDC_WORK_FIELD && id < IDC_WORK_FIELD + WORK_ROWS * 3 && HIWORD(wparam) == EN_KILLFOCUS) {
        if (g_work_copy) evaluate_work_field(dlg, current_tab(dlg), id - IDC_WORK_FIELD, 0);
        return TRUE;
      }
      switch (id) {
        case IDC_MODIFY_CTL_FILE:
          g_modify_ctl_file = IsDlgButtonChecked(dlg, IDC_MODIFY_CTL_FILE) == BST_CHECKED;
          return TRUE;
        case IDOK:
          if (accept_work_coordinates(dlg)) end_work_dialog(dlg, IDOK);
          return TRUE;
        case IDCANCEL:
          end_work_dialog(dlg, IDCANCEL);
          return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

void ui_cmd_offset_codes(HWND wnd, int id, LPARAM lparam) {
  g_offset_kind = id == CMD_H_CODES ? DEF_REWRITE_H : DEF_REWRITE_D;
  DialogBoxParamA((HINSTANCE)g_instance, MAKEINTRESOURCEA(IDD_OFFSET_CODES), wnd, ui_offset_codes_dialog_proc, 0);
}

void ui_cmd_work_coordinates(HWND wnd, int id, LPARAM lparam) {
  DialogBoxParamA((HINSTANCE)g_instance, MAKEINTRESOURCEA(IDD_WORK_COORDINATES), wnd,
                  ui_work_coordinates_dialog_proc, 0);
}
