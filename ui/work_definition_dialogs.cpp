// work_definition_dialogs.cpp - the block definition and load transform dialogs (see
// work_definition_dialogs.h).
#include "ui/work_definition_dialogs.h"

#include <stdio.h>
#include <string.h>

#include "definitions/tools.h"
#include "resources/dialogs_options.h"
#include "resources/dialogs_work.h"
#include "shell/definition_commands.h"
#include "shell/message_box.h"
#include "shell/message_file.h"
#include "shell/numbers.h"
#include "shell/profile.h"
#include "shell/settings.h"
#include "ui/command_arms.h"
#include "ui/commands.h"
#include "ui/file_dialogs.h"
#include "ui/option_dialogs.h"
#include "ui/work_dialogs.h"
#include "work/axis_swing.h"
#include "work/transform.h"
#include "work/work_model.h"

// Runs the modal dialogs that define a block by two corners or about the work origin, and those
// that set up an axis swing or a mirroring. Each entry function goes through run, and its dialog
// procedure fills the controls on WM_INITDIALOG and writes results back on IDOK. The two-corner
// dialog answers into the caller's BlockCorners; the others write straight into g_settings,
// g_work, g_axis_swing or g_flip, for the caller to read after a return of 1. The block dialogs
// share the pitch and control point controls, whose changes partly take effect before OK. A field
// that cannot be taken keeps the dialog open.
#define COUNT(a) ((int)(sizeof(a) / sizeof((a)[0])))

static const char k_cancel_en[] = "Cancel";

// Called first in each WM_INITDIALOG here, with the dialog's own texts; the block dialogs add
// k_define_texts afterwards through define_init_common.
static void open_dialog(HWND dlg, const UiDialogText* texts, int count) {
  ui_set_english_texts(dlg, texts, count);
  ui_make_topmost(dlg);
}

// Any result but 1 becomes 0, a failure code as well as Cancel's 0, so callers can use the answer
// as a plain yes or no. The control setup comes before the dialog is created.
static int run(HWND owner, int id, DLGPROC proc, LPARAM lparam) {
  ui_init_work_dialog_controls();
  return ui_run_option_dialog(owner, id, proc, lparam) == 1 ? 1 : 0;
}

// ---- the part 148 and 275 share: pitch, "Detail", the control point group ----

static const int k_rule_ids[3] = {IDC_DEFINE_BOX_TOP, IDC_DEFINE_CURRENT, IDC_DEFINE_SPECIFY};

// Texts of the controls that both block dialogs carry under the same ids. An id used here must
// exist in both templates.
static const UiDialogText k_define_texts[] = {
    {IDC_DEFINE_PITCH_LABEL, "Pitch :"},
    {IDC_DEFINE_DETAIL, "Detail"},
    {IDC_DEFINE_POINT_GROUP, "Initial Control Point(Saved)"},
    {IDC_DEFINE_BOX_TOP, "XY-min,Z-max"},
    {IDC_DEFINE_CURRENT, "Current Position"},
    {IDC_DEFINE_SPECIFY, "Specify"},
    {IDC_DEFINE_POINT_BUTTON, "Control Point"},
    {IDCANCEL, k_cancel_en}};

// The pitch field shows the requested pitch; the automatic pitch leaves nothing to type.
static void define_show_pitch(HWND dlg) {
  // The field holds three decimals only. Under the automatic pitch define_read_pitch does not read
  // it back, so the full value of g_work.requested_pitch is kept.
  ui_set_field_number(dlg, IDC_DEFINE_PITCH, "%5.3f", g_work.requested_pitch);
  ui_enable(dlg, IDC_DEFINE_PITCH, !g_work.auto_pitch);
}

// The caller chooses the format: spaced out when the dialog opens, without spaces after an edit,
// because define_edit_point reads that text back from the control for the settings file.
static void define_show_point(HWND dlg, const char* format) {
  char text[128];
  const double* p = g_settings.specified_point;
  snprintf(text, sizeof text, format, p[0], p[1], p[2]);
  SetDlgItemTextA(dlg, IDC_DEFINE_POINT_TEXT, text);
}

static void define_init_common(HWND dlg) {
  ui_set_english_texts(dlg, k_define_texts, COUNT(k_define_texts));
  define_show_pitch(dlg);
  // A stored rule outside 0 to 2 is shown as the first one, BOX_TOP; the setting itself changes
  // only when a radio button is used. finish_defined_block falls back in the same way.
  int rule = g_settings.new_control_point;
  ui_check_radio(dlg, k_rule_ids, 3, rule >= 0 && rule <= 2 ? rule : 0);
  define_show_point(dlg, "( %.3f, %.3f, %.3f )");
}

// The pitch dialog over this one. Without a model its pitch becomes the grid's at once, so that
// the tool's widening and the panel follow it.
static void define_detail(HWND dlg) {
  // The result is not looked at: everything below works from g_work as the pitch dialog left it,
  // so it holds for either ending.
  ui_run_option_dialog(dlg, IDD_PITCH, ui_pitch_dialog_proc, 0);
  if (!ui_work_exists()) {
    // With a model loaded, the grid's pitch must stay that of its existing nodes, and only the
    // requested pitch is shown anew. cell_area has to follow pitch at once: 0.5 gives 0.25.
    g_work.pitch = g_work.requested_pitch;
    g_work.cell_area = g_work.pitch * g_work.pitch;
    (void)app_activate_tool_for_pitch();  // refused only for an empty current slot: nothing to widen
  }
  define_show_pitch(dlg);
  // For a dialog, which is an owned popup window, GetParent returns the owner.
  HWND owner = GetParent(dlg);
  if (owner) InvalidateRect(owner, nullptr, FALSE);  // the panel's pitch pane
}

// The specified point edited on a copy; OK makes it SPECIFIED POINT at once, in the file too.
static void define_edit_point(HWND dlg) {
  // The copy's address goes to the dialog as its lparam, so any ending but 1 leaves the setting as
  // it was.
  double p[3];
  memcpy(p, g_settings.specified_point, sizeof p);
  if (ui_run_option_dialog(dlg, IDD_CONTROL_POINT, ui_control_point_dialog_proc, (LPARAM)p) != 1) return;
  memcpy(g_settings.specified_point, p, sizeof p);
  define_show_point(dlg, "(%.3f,%.3f,%.3f)");
  char text[128];
  // The file receives the text just shown, for example (1.235,2.000,-3.000), while g_settings
  // keeps the unrounded 1.23456 for this session.
  GetDlgItemTextA(dlg, IDC_DEFINE_POINT_TEXT, text, sizeof text);
  app_write_setting("Define", "SPECIFIED POINT", text);  // a failure is logged
}

// The shared controls; 1 when id was one of them.
static int define_command(HWND dlg, int id) {
  // Both block dialog procedures ask here before they test for OK and Cancel; 0 hands the id back
  // to them.
  switch (id) {
    case IDC_DEFINE_BOX_TOP:
    case IDC_DEFINE_CURRENT:
    case IDC_DEFINE_SPECIFY:  // stored at once: Cancel keeps it
      // The index in k_rule_ids is the stored rule, so its order must match k_rule_words in
      // work_block.cpp: 0 BOX-TOP, 1 CURRENT, 2 SPECIFY. The choice reaches the settings file
      // later, when finish_defined_block has a block to finish.
      g_settings.new_control_point = ui_checked_radio(dlg, k_rule_ids, 3);
      return 1;
    case IDC_DEFINE_DETAIL:
      define_detail(dlg);
      return 1;
    case IDC_DEFINE_POINT_BUTTON:
      define_edit_point(dlg);
      return 1;
  }
  return 0;
}

// The typed pitch (when it may be typed); 0 with a warning when it is 0 or less, which would
// leave the block without a grid.
static int define_read_pitch(HWND dlg, double* pitch) {
  *pitch = g_work.requested_pitch;
  // The output already holds the requested pitch here, so the caller gets a value although nothing
  // was typed.
  if (g_work.auto_pitch) return 1;
  if (!ui_take_field_number(dlg, IDC_DEFINE_PITCH, APP_LENGTH_LIMIT, pitch)) return 0;
  // Written as "above 0" so that a NaN fails the test too.
  if (*pitch > 0.0) return 1;
  if (g_english_ui) app_message_box(dlg, "The pitch is 0.0 or less.", "Warning", APP_BOX_OK);
  else app_message_box(dlg, "精度が0.0以下です。", "警告", APP_BOX_OK);
  return 0;
}

// ---- 148 by two points ----

static const int k_min_fields[3] = {IDC_DEFINE_MIN_X, IDC_DEFINE_MIN_Y, IDC_DEFINE_MIN_Z};
static const int k_max_fields[3] = {IDC_DEFINE_MAX_X, IDC_DEFINE_MAX_Y, IDC_DEFINE_MAX_Z};

// Dialog 148. The order of min and max is not tested here: ui_cmd_define_work_2points does that
// with reversed_axis once the dialog has closed.
static INT_PTR CALLBACK ui_define_work_2points_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  static const UiDialogText texts[] = {
      {0, "Define Work by 2-Points"},      {IDC_DEFINE_MAX_X_LABEL, "XMAX :"}, {IDC_DEFINE_MAX_Y_LABEL, "YMAX :"},
      {IDC_DEFINE_MAX_Z_LABEL, "ZMAX :"}, {IDC_DEFINE_MIN_X_LABEL, "XMIN :"}, {IDC_DEFINE_MIN_Y_LABEL, "YMIN :"},
      {IDC_DEFINE_MIN_Z_LABEL, "ZMIN :"}};
  if (msg == WM_INITDIALOG) {
    // The block's address comes only with WM_INITDIALOG; it is kept in the dialog's user slot for
    // the IDOK that arrives in a later message.
    SetWindowLongPtrA(dlg, DWLP_USER, lparam);
    const BlockCorners* b = (const BlockCorners*)lparam;
    open_dialog(dlg, texts, COUNT(texts));
    define_init_common(dlg);
    for (int a = 0; a < 3; a++) {
      ui_set_field_number(dlg, k_min_fields[a], "%8.3f", b->min[a]);
      ui_set_field_number(dlg, k_max_fields[a], "%8.3f", b->max[a]);
    }
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  int id = LOWORD(wparam);
  if (define_command(dlg, id)) return TRUE;
  if (id == IDOK) {
    BlockCorners* b = (BlockCorners*)GetWindowLongPtrA(dlg, DWLP_USER);
    // All values are read into locals first, so a refused field leaves the caller's block
    // untouched and not half overwritten.
    double pitch, min[3], max[3];
    if (!define_read_pitch(dlg, &pitch)) return TRUE;
    for (int a = 0; a < 3; a++)
      if (!ui_take_field_number(dlg, k_min_fields[a], APP_LENGTH_LIMIT, &min[a]) ||
          !ui_take_field_number(dlg, k_max_fields[a], APP_LENGTH_LIMIT, &max[a]))
        return TRUE;
    memcpy(b->min, min, sizeof min);
    memcpy(b->max, max, sizeof max);
    b->pitch = pitch;
    EndDialog(dlg, 1);
  } else if (id == IDCANCEL) {
    EndDialog(dlg, 0);
  }
  return TRUE;
}

// The block is input and output: the caller fills it with the corners and pitch to show, and it is
// overwritten only when the answer is 1.
int ui_define_work_2points_dialog(HWND owner, BlockCorners* block) {
  return run(owner, IDD_DEFINE_WORK_2POINTS, ui_define_work_2points_dialog_proc, (LPARAM)block);
}

// ---- 275 by the work origin ----

struct OriginAxisIds {
  // Index 0, 1, 2 stands for the stored anchor -1, 0, +1, hence the +1 and -1 where the radios are
  // set and read. For a size of 100, placed_start turns these into a start of 0, -50 or -100.
  int radios[3];  // placement -1, 0, +1
  int size, low, high;
};
static const OriginAxisIds k_origin_ids[3] = {
    {{IDC_ORIGIN_X_LOW, IDC_ORIGIN_X_CENTER, IDC_ORIGIN_X_HIGH}, IDC_ORIGIN_X_SIZE, IDC_ORIGIN_X_LOW_MARGIN,
     IDC_ORIGIN_X_HIGH_MARGIN},
    {{IDC_ORIGIN_Y_LOW, IDC_ORIGIN_Y_CENTER, IDC_ORIGIN_Y_HIGH}, IDC_ORIGIN_Y_SIZE, IDC_ORIGIN_Y_LOW_MARGIN,
     IDC_ORIGIN_Y_HIGH_MARGIN},
    {{IDC_ORIGIN_Z_LOW, IDC_ORIGIN_Z_CENTER, IDC_ORIGIN_Z_HIGH}, IDC_ORIGIN_Z_SIZE, IDC_ORIGIN_Z_LOW_MARGIN,
     IDC_ORIGIN_Z_HIGH_MARGIN},
};

// The definition the dialog opens on: the settings' one, or the usual block when the settings
// never held one (the command line defined the block).
static InitialSize2 origin_definition(void) {
  InitialSize2 d = g_settings.initial_size2;
  if (d.valid) return d;
  static const double sizes[3] = {100.0, 200.0, 50.0};
  // Clears the margins and leaves valid at 0: the fallback of 100 x 200 x 50, placed on the low
  // side, becomes a setting only through OK.
  memset(&d, 0, sizeof d);
  for (int a = 0; a < 3; a++) {
    d.anchor[a] = -1;
    d.size[a] = sizes[a];
  }
  return d;
}

// Sizes above 0 and margins of 0 or more; otherwise a warning and 0 (the dialog stays open).
static int origin_read(HWND dlg, InitialSize2* d) {
  // A field that cannot be taken ends the reading at once, but a value out of range is only noted,
  // so several bad axes give a single warning after the loop.
  int ok = 1;
  for (int a = 0; a < 3; a++) {
    const OriginAxisIds& ids = k_origin_ids[a];
    d->anchor[a] = ui_checked_radio(dlg, ids.radios, 3) - 1;
    // A negative index, for no button checked, would give -2 here; it is taken as the low side.
    if (d->anchor[a] < -1) d->anchor[a] = -1;
    if (!ui_take_field_number(dlg, ids.size, APP_LENGTH_LIMIT, &d->size[a]) ||
        !ui_take_field_number(dlg, ids.low, APP_LENGTH_LIMIT, &d->low_margin[a]) ||
        !ui_take_field_number(dlg, ids.high, APP_LENGTH_LIMIT, &d->high_margin[a]))
      return 0;
    // The negated comparisons also turn away NaN.
    if (!(d->size[a] > 0.0) || !(d->low_margin[a] >= 0.0) || !(d->high_margin[a] >= 0.0)) ok = 0;
  }
  if (ok) return 1;
  if (g_english_ui)
    app_message_box(dlg, "The widths and the height must be above 0, the margins 0 or more.", "Warning", APP_BOX_OK);
  else
    app_message_box(dlg, "幅と高さは0より大きく、マージンは0以上にして下さい。", "警告", APP_BOX_OK);
  return 0;
}

// Dialog 275. It takes no lparam: OK puts the definition into g_settings and the pitch into
// g_work, where ui_cmd_define_work_origin picks them up. Both stay set even when that command then
// finds the block too large.
static INT_PTR CALLBACK ui_define_work_origin_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  static const UiDialogText texts[] = {{0, "Define Work by Origin Point"},
                                       {IDC_ORIGIN_X_GROUP, "X Position and Width"},
                                       {IDC_ORIGIN_X_LOW, "Left"},
                                       {IDC_ORIGIN_X_CENTER, "Center"},
                                       {IDC_ORIGIN_X_HIGH, "Right"},
                                       {IDC_ORIGIN_X_SIZE_LABEL, "Width:"},
                                       {IDC_ORIGIN_X_LOW_MARGIN_LABEL, "Left Margin:"},
                                       {IDC_ORIGIN_X_HIGH_MARGIN_LABEL, "Right Margin:"},
                                       {IDC_ORIGIN_Y_GROUP, "Y Position and Width"},
                                       {IDC_ORIGIN_Y_LOW, "Front"},
                                       {IDC_ORIGIN_Y_CENTER, "Center"},
                                       {IDC_ORIGIN_Y_HIGH, "Back"},
                                       {IDC_ORIGIN_Y_SIZE_LABEL, "Width:"},
                                       {IDC_ORIGIN_Y_LOW_MARGIN_LABEL, "Front Margin:"},
                                       {IDC_ORIGIN_Y_HIGH_MARGIN_LABEL, "Back Margin:"},
                                       {IDC_ORIGIN_Z_GROUP, "Z Position and Height"},
                                       {IDC_ORIGIN_Z_LOW, "Bottom"},
                                       {IDC_ORIGIN_Z_CENTER, "Center"},
                                       {IDC_ORIGIN_Z_HIGH, "Top"},
                                       {IDC_ORIGIN_Z_SIZE_LABEL, "Height:"},
                                       {IDC_ORIGIN_Z_LOW_MARGIN_LABEL, "Bottom Margin:"},
                                       {IDC_ORIGIN_Z_HIGH_MARGIN_LABEL, "Top Margin:"}};
  (void)lparam;
  if (msg == WM_INITDIALOG) {
    open_dialog(dlg, texts, COUNT(texts));
    define_init_common(dlg);
    InitialSize2 d = origin_definition();
    for (int a = 0; a < 3; a++) {
      const OriginAxisIds& ids = k_origin_ids[a];
      ui_check_radio(dlg, ids.radios, 3, d.anchor[a] + 1);
      ui_set_field_number(dlg, ids.size, "%8.3f", d.size[a]);
      ui_set_field_number(dlg, ids.low, "%8.3f", d.low_margin[a]);
      ui_set_field_number(dlg, ids.high, "%8.3f", d.high_margin[a]);
    }
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  int id = LOWORD(wparam);
  if (define_command(dlg, id)) return TRUE;
  if (id == IDOK) {
    InitialSize2 d;
    double pitch;
    // The pitch is checked first and the sizes only if it passes, so one OK brings at most one of
    // the two warnings. Nothing global has been written when either refuses.
    if (!define_read_pitch(dlg, &pitch) || !origin_read(dlg, &d)) return TRUE;
    // From now on origin_definition opens the dialog on these values and no longer on the fallback
    // block.
    d.valid = 1;
    g_settings.initial_size2 = d;
    g_work.requested_pitch = pitch;
    EndDialog(dlg, 1);
  } else if (id == IDCANCEL) {
    EndDialog(dlg, 0);
  }
  return TRUE;
}

int ui_define_work_origin_dialog(HWND owner) {
  return run(owner, IDD_DEFINE_WORK_ORIGIN, ui_define_work_origin_dialog_proc, 0);
}

// ---- 235 axis swing ----

static const int k_swing_axis_ids[3] = {IDC_SWING_X, IDC_SWING_Y, IDC_SWING_Z};
static const int k_swing_center_ids[3] = {IDC_SWING_CENTER_X, IDC_SWING_CENTER_Y, IDC_SWING_CENTER_Z};

// The centre along the swing axis does not matter: its field is disabled.
static void swing_enable(HWND dlg) {
  // With no axis checked, a negative index matches no field and all three stay enabled.
  int axis = ui_checked_radio(dlg, k_swing_axis_ids, 3);
  for (int a = 0; a < 3; a++) ui_enable(dlg, k_swing_center_ids[a], a != axis);
}

// Dialog 235. A nonzero lparam allows the Z axis. It is seen only at WM_INITDIALOG; afterwards the
// presence of the Z button stands for it.
static INT_PTR CALLBACK ui_axis_swing_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  static const UiDialogText texts[] = {{0, "Rotary Method"},          {IDC_SWING_AXIS_GROUP, "Axis(&A)"},
                                       {IDC_SWING_X, "X"},             {IDC_SWING_Y, "Y"},
                                       {IDC_SWING_Z, "Z"},             {IDC_SWING_CENTER_GROUP, "Center"},
                                       {IDC_SWING_X_LABEL, "X :"},     {IDC_SWING_Y_LABEL, "Y :"},
                                       {IDC_SWING_Z_LABEL, "Z :"},     {IDC_SWING_ANGLE_LABEL, "Angle(&D)"},
                                       {IDC_SWING_ANGLE_UNIT, "Deg)"}, {IDOK, "GO(&O)"},
                                       {IDCANCEL, k_cancel_en}};
  if (msg == WM_INITDIALOG) {
    open_dialog(dlg, texts, COUNT(texts));
    // The axis is used directly as an index into k_swing_axis_ids, so the SWING_ values and that
    // table must keep the same order. A stored value out of range opens as X.
    int axis = g_axis_swing.axis >= SWING_X && g_axis_swing.axis <= SWING_Z ? g_axis_swing.axis : SWING_X;
    if (!lparam) {  // no Z axis for this model
      // The button is destroyed, not hidden, because IDOK asks GetDlgItem for it to know whether
      // two or three radios count.
      DestroyWindow(GetDlgItem(dlg, IDC_SWING_Z));
      if (axis == SWING_Z) axis = SWING_X;
    }
    ui_check_radio(dlg, k_swing_axis_ids, lparam ? 3 : 2, axis);
    for (int a = 0; a < 3; a++) ui_set_field_number(dlg, k_swing_center_ids[a], "%8.3f", g_axis_swing.pivot[a]);
    ui_set_field_number(dlg, IDC_SWING_ANGLE, "%8.3f", g_axis_swing.angle);
    // Has to follow ui_check_radio, since it reads the checked axis back from the buttons.
    swing_enable(dlg);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case IDC_SWING_X:
    case IDC_SWING_Y:
    case IDC_SWING_Z:
      swing_enable(dlg);
      break;
    case IDOK: {
      double pivot[3], angle;
      // The disabled field is read as well, so the centre along the swing axis is stored as shown.
      // g_axis_swing is written only after all four numbers have been taken.
      for (int a = 0; a < 3; a++)
        if (!ui_take_field_number(dlg, k_swing_center_ids[a], APP_LENGTH_LIMIT, &pivot[a])) return TRUE;
      if (!ui_take_field_number(dlg, IDC_SWING_ANGLE, APP_LENGTH_LIMIT, &angle)) return TRUE;
      int axis = ui_checked_radio(dlg, k_swing_axis_ids, GetDlgItem(dlg, IDC_SWING_Z) ? 3 : 2);
      g_axis_swing.axis = axis >= 0 ? axis : SWING_X;
      memcpy(g_axis_swing.pivot, pivot, sizeof pivot);
      g_axis_swing.angle = angle;
      EndDialog(dlg, 1);
      break;
    }
    case IDCANCEL:
      EndDialog(dlg, 0);
      break;
  }
  return TRUE;
}

// After a 1 the axis, centre and angle stand in g_axis_swing; after a 0 they are as before.
int ui_axis_swing_dialog(HWND owner, int allow_z) {
  return run(owner, IDD_AXIS_SWING, ui_axis_swing_dialog_proc, allow_z ? 1 : 0);
}

// ---- 159 reverse ----

static const int k_keep_ids[3] = {IDC_REVERSE_KEEP_PAINT, IDC_REVERSE_KEEP_PEN, IDC_REVERSE_KEEP_CUT_DIR};

// Dialog 159. A nonzero lparam lets the user change the three keep boxes.
static INT_PTR CALLBACK ui_reverse_press_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  static const UiDialogText texts[] = {{0, "Reverse Setting"},
                                       {IDC_REVERSE_GROUP, "Direction"},
                                       {IDC_REVERSE_X, "X(&X)"},
                                       {IDC_REVERSE_Y, "Y(&Y)"},
                                       {IDC_REVERSE_KEEP_PAINT, "Keep penki"},
                                       {IDC_REVERSE_KEEP_PEN, "Keep pen color"},
                                       {IDC_REVERSE_KEEP_CUT_DIR, "Keep cut-direction"},
                                       {IDOK, "GO(&G)"},
                                       {IDCANCEL, k_cancel_en}};
  if (msg == WM_INITDIALOG) {
    open_dialog(dlg, texts, COUNT(texts));
    // A mirror_axis of 2 means Y and any other value shows as X, so exactly one of the two buttons
    // starts checked.
    ui_check(dlg, IDC_REVERSE_X, g_flip.mirror_axis != 2);
    ui_check(dlg, IDC_REVERSE_Y, g_flip.mirror_axis == 2);
    const int keep[3] = {g_flip.keep_paint, g_flip.keep_pen, g_flip.keep_cut_dir};
    for (int i = 0; i < 3; i++) {
      ui_check(dlg, k_keep_ids[i], keep[i]);
      // The boxes still show the stored choices when disabled, and IDOK reads them back, so the
      // choices last until a model for which they can be changed.
      ui_enable(dlg, k_keep_ids[i], lparam != 0);
    }
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  if (LOWORD(wparam) == IDOK) {
    // Only the Y button is asked; anything else stores 1, for X.
    g_flip.mirror_axis = ui_checked(dlg, IDC_REVERSE_Y) ? 2 : 1;
    g_flip.keep_paint = ui_checked(dlg, IDC_REVERSE_KEEP_PAINT);
    g_flip.keep_pen = ui_checked(dlg, IDC_REVERSE_KEEP_PEN);
    g_flip.keep_cut_dir = ui_checked(dlg, IDC_REVERSE_KEEP_CUT_DIR);
    EndDialog(dlg, 1);
  } else if (LOWORD(wparam) == IDCANCEL) {
    EndDialog(dlg, 0);
  }
  return TRUE;
}

// After a 1 the choices stand in g_flip. keep_marks only enables the keep boxes and does not clear
// their stored values.
int ui_reverse_press_dialog(HWND owner, int keep_marks) {
  return run(owner, IDD_REVERSE_PRESS, ui_reverse_press_dialog_proc, keep_marks ? 1 : 0);
}
