// color_settings.cpp - the colour dialog (218) and ui_apply_color_edits (see color_settings.h).
//
// Each edit slot names its live table entry, its button and swatch in the dialog, and the view
// objects drawn in its colour:
//
//   slot  colour              objects                          bound to the colouring mode
//   0     work                work pen, ramp 0                 -
//   1-7   pens 1-7            ramp 1 + n (brushes 100 + 50(n-1))  by tool and pen
//   8     discoloration       ramp 1                           -
//   9     paint               ramp 9                           -
//   10    vertical cut        ramp 4                           by cut direction
//   11    up-cut              ramp 2                           by cut direction
//   12    down-cut            ramp 3                           by cut direction
//   13    tool top            tool-top pen                     -
//   14-16 side, arbor, attachment   their pens                 -
//   17-19 top, control, cut path    solid, dotted, dash-dotted pens
//   20-22 construction, plus, minus their pens
//   23    background          background brush                 -
#include "ui/color_settings.h"

#include <commdlg.h>

#include "definitions/tools.h"
#include "resources/dialogs_options.h"
#include "shell/colors.h"
#include "shell/message_file.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "ui/command_arms.h"
#include "ui/option_dialogs.h"
#include "ui/ui_state.h"
#include "view/gdi_objects_gui.h"

enum ModeBound { ANY_MODE = 0, BY_PEN = 1, BY_DIRECTION = 2 };
enum { NO_RAMP = -1, MAX_SLOT_PENS = 3 };

struct ColorSlot {
  int button, swatch;
  int ramp;                    // NO_RAMP or 0..10
  int pens[MAX_SLOT_PENS];     // ViewPenId, 0 ends the list
  int bound;                   // ModeBound of the ramp
  int background;              // the background brush
  const char* english;
};

// Indexed by ColorEditSlot.
static const ColorSlot k_slots[COLOR_EDIT_COUNT] = {
    {1023, 1027, 0, {PEN_WORK}, ANY_MODE, 0, "<- Work(&W)"},
    {1020, 1030, 2, {0}, BY_PEN, 0, "<- Pen1(&1)"},
    {1021, 1031, 3, {0}, BY_PEN, 0, "<- Pen2(&2)"},
    {1022, 1032, 4, {0}, BY_PEN, 0, "<- Pen3(&3)"},
    {1047, 1040, 5, {0}, BY_PEN, 0, "<- Pen4(&4)"},
    {1044, 1041, 6, {0}, BY_PEN, 0, "<- Pen5(&5)"},
    {1045, 1042, 7, {0}, BY_PEN, 0, "<- Pen6(&6)"},
    {1046, 1043, 8, {0}, BY_PEN, 0, "<- Pen7(&7)"},
    {1024, 1028, 1, {0}, ANY_MODE, 0, "<- Changing(&C)"},
    {1025, 1029, 9, {0}, ANY_MODE, 0, "<- Penki(&P)"},
    {1037, 1034, 4, {0}, BY_DIRECTION, 0, "<- Vertical-Cut(&V)"},
    {1038, 1035, 2, {0}, BY_DIRECTION, 0, "<- Up-Cut(&U)"},
    {1039, 1036, 3, {0}, BY_DIRECTION, 0, "<- Down-Cut(&D)"},
    {1049, 1048, NO_RAMP, {PEN_TOOL_TOP}, ANY_MODE, 0, "<- Tool-Top(&T)"},
    {1053, 1052, NO_RAMP, {PEN_TOOL_SIDE}, ANY_MODE, 0, "<- Tool-Side(&S)"},
    {1051, 1050, NO_RAMP, {PEN_ARBOR}, ANY_MODE, 0, "<- Arbor(&H)"},
    {1055, 1054, NO_RAMP, {PEN_ATTACHMENT}, ANY_MODE, 0, "<- Attachment(&A)"},
    {1061, 1059, NO_RAMP, {PEN_TOP_PATH, PEN_TOP_PATH_DOT, PEN_TOP_PATH_DASHDOT}, ANY_MODE, 0, "<- Top Path(&I)"},
    {1063, 1062, NO_RAMP, {PEN_CONTROL_PATH, PEN_CONTROL_PATH_DOT, PEN_CONTROL_PATH_DASHDOT}, ANY_MODE, 0,
     "<- Control Path(&J)"},
    {1065, 1064, NO_RAMP, {PEN_CUT_PATH, PEN_CUT_PATH_DOT, PEN_CUT_PATH_DASHDOT}, ANY_MODE, 0, "<- Cut Path(&K)"},
    {1067, 1066, NO_RAMP, {PEN_CONSTRUCTION}, ANY_MODE, 0, "<- Construction(&C)"},
    {1058, 1056, NO_RAMP, {PEN_PLUS}, ANY_MODE, 0, "<- PLUS(&+)"},
    {1060, 1057, NO_RAMP, {PEN_MINUS}, ANY_MODE, 0, "<- MINUS(&-)"},
    {1026, 1033, NO_RAMP, {0}, ANY_MODE, 1, "<- Background(&B)"},
};

// The order the edits are applied in: the pen ramps before the cut-direction colours that share
// ramps 2-4 with pens 1-3.
static const int k_apply_order[COLOR_EDIT_COUNT] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  11, 12,
                                                    10, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};

// The colour the tool top is drawn in: its own, or the active tool's pen colour.
static uint32_t tool_top_color(void) {
  if (g_settings.tool_top_color_mode == 1) return g_colors.c[COLOR_TOOL_TOP];
  int pen = g_active_tool.pen;
  return g_colors.c[pen >= 0 && pen < COLOR_COUNT ? pen : 0];
}

static void rebuild_slot(int slot) {
  const ColorSlot& s = k_slots[slot];
  int by_direction = g_settings.color_mode != 0;
  int bound_elsewhere = (s.bound == BY_PEN && by_direction) || (s.bound == BY_DIRECTION && !by_direction);
  if (s.ramp != NO_RAMP && !bound_elsewhere) view_rebuild_ramp(s.ramp);
  for (int k = 0; k < MAX_SLOT_PENS && s.pens[k]; k++) view_rebuild_pen(s.pens[k]);
  if (s.background) view_rebuild_background_brush();
}

int ui_apply_color_edits(void) {
  int changed[COLOR_EDIT_COUNT], count = 0;
  for (int slot = 0; slot < COLOR_EDIT_COUNT; slot++) {
    int index = COLOR_EDIT_INDEX[slot];
    changed[slot] = g_color_edit.c[slot] != g_colors.c[index];
    if (!changed[slot]) continue;
    app_set_color(index, g_color_edit.c[slot]);
    count++;
  }
  if (!count) return 0;
  // The tool-top pen is drawn in entry 14, which follows entry 13 in the specified mode.
  if (changed[EDIT_TOOL_TOP]) app_set_color(COLOR_TOOL_PEN, tool_top_color());
  app_apply_settings();  // the view's copy of the colour table
  for (int slot : k_apply_order)
    if (changed[slot]) rebuild_slot(slot);
  return count;
}

// ---- dialog 218 ----

struct ColorDialog {
  int tool_top_mode;             // working value of the tool-top colour mode
  HBRUSH swatch[COLOR_EDIT_COUNT];
};
static ColorDialog g_color_dialog;

static void release_swatches(void) {
  for (HBRUSH& b : g_color_dialog.swatch) {
    if (b) DeleteObject(b);
    b = nullptr;
  }
}

int ui_color_swatch_brushes(void) {
  int n = 0;
  for (HBRUSH b : g_color_dialog.swatch) n += b != nullptr;
  return n;
}

static int slot_of_control(int id) {
  for (int slot = 0; slot < COLOR_EDIT_COUNT; slot++)
    if (k_slots[slot].button == id || k_slots[slot].swatch == id) return slot;
  return -1;
}

static HBRUSH swatch_brush(int slot) {
  HBRUSH& b = g_color_dialog.swatch[slot];
  if (!b) b = CreateSolidBrush((COLORREF)g_color_edit.c[slot]);
  return b;
}

static void color_dialog_init(HWND dlg) {
  static const UiDialogText texts[] = {{0, "Setting of Color"},
                                       {IDC_COLOR_TOOL_TOP_PEN, "Tool-Top is painted in Pen-color"},
                                       {IDCANCEL, "Cancel"}};
  ui_set_english_texts(dlg, texts, (int)(sizeof texts / sizeof texts[0]));
  if (g_english_ui)
    for (const ColorSlot& s : k_slots) SetDlgItemTextA(dlg, s.button, s.english);
  ui_copy_colors_to_edit();
  g_color_dialog.tool_top_mode = g_settings.tool_top_color_mode;
  CheckDlgButton(dlg, IDC_COLOR_TOOL_TOP_PEN, g_color_dialog.tool_top_mode == 0 ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(dlg, k_slots[EDIT_TOOL_TOP].button), g_color_dialog.tool_top_mode == 1);
}

static void choose_color(HWND dlg, int slot) {
  CHOOSECOLORA cc = {};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = dlg;
  cc.rgbResult = (COLORREF)g_color_edit.c[slot];
  cc.lpCustColors = g_custom_colors;
  cc.Flags = CC_RGBINIT;
  if (!ChooseColorA(&cc)) return;
  g_color_edit.c[slot] = (uint32_t)cc.rgbResult;
  HBRUSH& b = g_color_dialog.swatch[slot];
  if (b) DeleteObject(b);
  b = nullptr;
  InvalidateRect(GetDlgItem(dlg, k_slots[slot].swatch), nullptr, TRUE);
}

// The colour dialog's OK: the colour edits, then the tool-top mode when it changed.
static void color_dialog_ok(void) {
  ui_apply_color_edits();
  if (g_color_dialog.tool_top_mode == g_settings.tool_top_color_mode) return;
  g_settings.tool_top_color_mode = g_color_dialog.tool_top_mode;
  app_set_color(COLOR_TOOL_PEN, tool_top_color());
  app_apply_settings();
  view_rebuild_pen(PEN_TOOL_TOP);
}

INT_PTR CALLBACK ui_color_settings_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_INITDIALOG:
      color_dialog_init(dlg);
      ui_make_topmost(dlg);
      return TRUE;
    case WM_CTLCOLORSTATIC: {
      int slot = slot_of_control(GetDlgCtrlID((HWND)lparam));
      if (slot < 0 || k_slots[slot].swatch != GetDlgCtrlID((HWND)lparam)) return FALSE;
      return (INT_PTR)swatch_brush(slot);
    }
    case WM_DESTROY:
      release_swatches();
      return FALSE;
    case WM_COMMAND: {
      int id = LOWORD(wparam);
      if (id == IDOK || id == IDCANCEL) {
        if (id == IDOK) color_dialog_ok();
        EndDialog(dlg, id == IDOK ? 1 : 0);
        return TRUE;
      }
      if (id == IDC_COLOR_TOOL_TOP_PEN) {
        g_color_dialog.tool_top_mode = IsDlgButtonChecked(dlg, id) == BST_CHECKED ? 0 : 1;
        EnableWindow(GetDlgItem(dlg, k_slots[EDIT_TOOL_TOP].button), g_color_dialog.tool_top_mode == 1);
        return TRUE;
      }
      int slot = slot_of_control(id);
      if (slot < 0 || (HIWORD(wparam) != BN_CLICKED && HIWORD(wparam) != STN_CLICKED)) return FALSE;
      // The tool-top swatch opens the chooser only while its button does.
      if (slot == EDIT_TOOL_TOP && g_color_dialog.tool_top_mode != 1) return TRUE;
      choose_color(dlg, slot);
      return TRUE;
    }
  }
  return FALSE;
}

void ui_cmd_colors(HWND wnd, int id, LPARAM lparam) {
  if (ui_run_option_dialog(wnd, IDD_COLOR_SETTINGS, ui_color_settings_dialog_proc, 0) != 1) return;
  ui_view_redraw(wnd, 0);
}
