// work_dialogs.cpp - the dialogs of the work edit commands (see work_dialogs.h).
#include "ui/work_dialogs.h"

#include <commctrl.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "resources/dialogs_work.h"
#include "shell/color_table.h"
#include "shell/message_box.h"
#include "shell/message_file.h"
#include "shell/numbers.h"
#include "shell/settings.h"
#include "ui/file_dialogs.h"
#include "work/backup.h"
#include "work/comparison.h"
#include "work/crop.h"
#include "work/offset.h"
#include "work/transform.h"
#include "work/work_model.h"

// Runs the modal dialogs that collect parameters for the work edit commands and leaves the choices
// in global settings. Each public entry goes through ui_run_dialog, whose dialog procedure fills
// the controls from those globals on WM_INITDIALOG and writes them back from WM_COMMAND; the
// caller gets 1 for an accepted dialog and 0 otherwise. Typed numbers are checked before an OK is
// accepted, and a refused one leaves the dialog open. Some choices are stored as soon as they are
// clicked or typed, so they outlast a Cancel. The static tables and shown values hold the state of
// one open dialog and are refilled when it opens.
int g_strip_pen;
// 1 to 7 for a numbered pen, PAINT_PEN for the paint colour. The dialog shows anything outside 1
// to 7 as paint.
int g_emphasis_pen = PAINT_PEN;
double g_emphasis_width = 3.0;
// Only the sign counts: above 0 the dialog shows Higher, otherwise Lower. OK stores 1 or -1.
int g_merge_mode = 1;
// One flag per limit of dialog 216, in the order X max, Y max, X min, Y min. They are cleared at
// each opening and follow the check boxes at once, so after a Cancel they still show the last
// ticks.
int g_cut_limit_used[4];

enum { THIN_TIMER = 1, THIN_TIMER_MS = 100, SPIN_RANGE = 100 };

// ---- shared pieces ----

struct DialogText {
  int id;
  const char* english;
};

// Topmost, and the English texts over the Japanese ones of the template.
static void ui_dialog_open(HWND dlg, const char* english_title, const DialogText* texts, int count) {
  SetWindowPos(dlg, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // Without the English interface the template keeps its own texts, so a control missing from the
  // table stays Japanese in the English one. IDCANCEL is set here for each dialog; IDOK changes
  // only where a table lists it.
  if (!g_english_ui) return;
  SetWindowTextA(dlg, english_title);
  for (int i = 0; i < count; i++) SetDlgItemTextA(dlg, texts[i].id, texts[i].english);
  SetDlgItemTextA(dlg, IDCANCEL, "Cancel");
}

int ui_checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }

// Any nonzero value becomes BST_CHECKED. Passing it straight on would turn a 2 into
// BST_INDETERMINATE, which ui_checked reads as not checked.
void ui_check(HWND dlg, int id, int on) { CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED); }

void ui_enable(HWND dlg, int id, int on) { EnableWindow(GetDlgItem(dlg, id), on ? TRUE : FALSE); }

// Gives the position in ids, not the control id, and -1 when none is checked. Callers store
// position + 1 or look the position up, so they test for -1 first.
int ui_checked_radio(HWND dlg, const int* ids, int count) {
  for (int i = 0; i < count; i++)
    if (ui_checked(dlg, ids[i])) return i;
  return -1;
}

void ui_check_radio(HWND dlg, const int* ids, int count, int index) {
  // Each button is set or cleared one by one, so the ids need not be consecutive. An index outside
  // the table clears them all.
  for (int i = 0; i < count; i++) ui_check(dlg, ids[i], i == index);
}

static void ui_warn(HWND dlg, const char* text, const char* caption) {
  MessageBoxA(dlg, text, caption, MB_OK | MB_ICONWARNING | MB_TOPMOST);
}

void ui_init_work_dialog_controls(void) {
  static int s_done;
  // The flag is set only after a success, so a failed registration is tried again when the next
  // dialog opens.
  if (s_done) return;
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES};
  s_done = InitCommonControlsEx(&icc) ? 1 : 0;
}

static int ui_run_dialog(HWND owner, int id, DLGPROC proc) {
  ui_init_work_dialog_controls();
  // DialogBoxParamA returns only after the dialog has called EndDialog, or with -1 or 0 when it
  // could not be created. Only 1 counts as accepted, so a dialog that fails to open looks like a
  // Cancel to the caller.
  INT_PTR rc = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), owner, proc, 0);
  return rc == 1 ? 1 : 0;
}

void ui_show_cannot_enlarge(HWND owner) {
  MessageBoxA(owner, g_english_ui ? "It cannot enlarge." : "大きくすることは出来ません", "PALDEX2000",
              MB_OK | MB_TOPMOST);
}

// An up-down control with room both ways, so that every click arrives as a step.
static void ui_spin_init(HWND dlg, int id) {
  SendDlgItemMessageA(dlg, id, UDM_SETRANGE32, 0, SPIN_RANGE);
  // Starts in the middle, at 50 of 0 to 100. It stays there because the WM_NOTIFY handlers refuse
  // the control's own move through DWLP_MSGRESULT and change the edit field themselves.
  SendDlgItemMessageA(dlg, id, UDM_SETPOS32, 0, SPIN_RANGE / 2);
}

// +1 for the up arrow, -1 for the down arrow of an up-down notification, 0 for others.
static int ui_spin_step(LPARAM lparam, int* id) {
  const NMHDR* h = (const NMHDR*)lparam;
  // *id is written only for UDN_DELTAPOS, so callers set it to 0 beforehand.
  if (h->code != UDN_DELTAPOS) return 0;
  *id = (int)h->idFrom;
  const NMUPDOWN* u = (const NMUPDOWN*)lparam;
  // Only the direction is kept: a held arrow that accelerates to a delta of 5 still counts as one
  // step.
  return u->iDelta > 0 ? 1 : u->iDelta < 0 ? -1 : 0;
}

// ---- 223 rotation and mirror ----

static const int k_rotate_ids[5] = {IDC_ROT_90, IDC_ROT_180, IDC_ROT_MINUS_90, IDC_MIRROR_X, IDC_MIRROR_Y};

static INT_PTR CALLBACK ui_rotate_mirror_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  static const DialogText texts[] = {{IDC_ROT_90, "90(Deg)"}, {IDC_ROT_180, "180(Deg)"},
                                     {IDC_ROT_MINUS_90, "-90(Deg)"}, {IDC_MIRROR_X, "X-Mirror"},
                                     {IDC_MIRROR_Y, "Y-Mirror"}};
  if (msg == WM_INITDIALOG) {
    ui_dialog_open(dlg, "Rotation and Mirror", texts, 5);
    // The stored choice runs from 1 to 5 in the order of k_rotate_ids, while the radio index runs
    // from 0 to 4. A value out of range opens on the 90 degree button.
    int c = g_rotate_choice >= 1 && g_rotate_choice <= 5 ? g_rotate_choice : 1;
    ui_check_radio(dlg, k_rotate_ids, 5, c - 1);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  if (LOWORD(wparam) == IDOK) {
    int i = ui_checked_radio(dlg, k_rotate_ids, 5);
    // With no button checked the former choice stays, though the dialog still returns 1.
    if (i >= 0) g_rotate_choice = i + 1;
    EndDialog(dlg, 1);
  } else if (LOWORD(wparam) == IDCANCEL) {
    EndDialog(dlg, 0);
  }
  return TRUE;
}

int ui_rotate_mirror_dialog(HWND owner) { return ui_run_dialog(owner, IDD_ROTATE_MIRROR, ui_rotate_mirror_dialog_proc); }

// ---- 224 move ----

static const int k_shift_fields[3] = {IDC_MOVE_X, IDC_MOVE_Y, IDC_MOVE_Z};
static const int k_position_fields[3] = {IDC_MOVE_MIN_X, IDC_MOVE_MIN_Y, IDC_MOVE_MIN_Z};

// What the fields showed when the dialog opened: shift, then position.
static UiShownNumber s_move_shown[2][3];

// The fields of the mode not in use are greyed but keep their texts, so switching back shows what
// was typed before.
static void ui_move_enable(HWND dlg) {
  for (int i = 0; i < 3; i++) {
    ui_enable(dlg, k_shift_fields[i], g_move.by_shift);
    ui_enable(dlg, k_position_fields[i], !g_move.by_shift);
  }
}

static INT_PTR CALLBACK ui_move_work_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  static const DialogText texts[] = {{IDC_MOVE_SHIFT, "Shift"}, {IDC_MOVE_POSITION, "Position"},
                                     {IDC_MOVE_SHIFT_X_LABEL, "X-Move"}, {IDC_MOVE_SHIFT_Y_LABEL, "Y-Move"},
                                     {IDC_MOVE_SHIFT_Z_LABEL, "Z-Move"}, {IDC_MOVE_MIN_X_LABEL, "MIN-X"},
                                     {IDC_MOVE_MIN_Y_LABEL, "MIN-Y"}, {IDC_MOVE_MIN_Z_LABEL, "MIN-Z"}};
  if (msg == WM_INITDIALOG) {
    ui_dialog_open(dlg, "Move", texts, 8);
    ui_check(dlg, IDC_MOVE_SHIFT, g_move.by_shift);
    ui_check(dlg, IDC_MOVE_POSITION, !g_move.by_shift);
    // The position fields open with the present corner of the work, not with the position stored
    // by an earlier move. Leaving them as shown therefore asks for no movement.
    const double position[3] = {g_work.origin_x, g_work.origin_y, g_work.bottom_z};
    for (int i = 0; i < 3; i++) {
      ui_show_number(dlg, k_shift_fields[i], "%8.3f", g_move.shift[i], &s_move_shown[0][i]);
      ui_show_number(dlg, k_position_fields[i], "%8.3f", position[i], &s_move_shown[1][i]);
    }
    ui_move_enable(dlg);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case IDC_MOVE_SHIFT:
    case IDC_MOVE_POSITION:  // the mode is stored at once
      // Both radios end here and only the Shift one is read, since the pair is exclusive. Cancel
      // does not bring the former mode back.
      g_move.by_shift = ui_checked(dlg, IDC_MOVE_SHIFT);
      ui_move_enable(dlg);
      break;
    case IDOK: {
      // Every field of the mode is checked before any is stored; a refused one keeps the dialog.
      // A field left as shown keeps the exact value behind its three decimals.
      const int mode = g_move.by_shift ? 0 : 1;
      const int* fields = mode == 0 ? k_shift_fields : k_position_fields;
      double v[3];
      for (int i = 0; i < 3; i++)
        if (!ui_take_shown_number(dlg, fields[i], &s_move_shown[mode][i], APP_LENGTH_LIMIT, &v[i])) return TRUE;
      // memcpy converts nothing, so shift and position must both stay arrays of three doubles like
      // v.
      memcpy(g_move.by_shift ? g_move.shift : g_move.position, v, sizeof v);
      EndDialog(dlg, 1);
      break;
    }
    case IDCANCEL:
      EndDialog(dlg, 0);
      break;
  }
  return TRUE;
}

int ui_move_work_dialog(HWND owner) { return ui_run_dialog(owner, IDD_MOVE_WORK, ui_move_work_dialog_proc); }

// ---- 201 offset ----

static const int k_offset_ids[3] = {IDC_OFFSET_NORMAL, IDC_OFFSET_Z, IDC_OFFSET_HORIZONTAL};

// The blur option needs the paint restriction and a direction other than Z. Turning the
// restriction off clears both the box and the stored flag; choosing Z only greys the box, so its
// tick returns when another direction is picked. It reads the check boxes, so these must be set
// before the call.
static void ui_offset_enable_blur(HWND dlg) {
  int painted = ui_checked(dlg, IDC_OFFSET_PAINTED), z = ui_checked(dlg, IDC_OFFSET_Z);
  if (!painted) {
    ui_check(dlg, IDC_OFFSET_BLUR, 0);
    g_offset.blend_boundary = 0;
  }
  ui_enable(dlg, IDC_OFFSET_BLUR, painted && !z);
}

static INT_PTR CALLBACK ui_offset_work_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  static const DialogText texts[] = {{IDC_OFFSET_GROUP, "Offset Direction"}, {IDC_OFFSET_NORMAL, "Normal(&N)"},
                                     {IDC_OFFSET_Z, "Z-Axis(&Z)"}, {IDC_OFFSET_HORIZONTAL, "Horizon(&H)"},
                                     {IDC_OFFSET_VALUE_LABEL, "Offset Value:"}, {IDC_OFFSET_PAINTED, "Only Paint Part"},
                                     {IDC_OFFSET_BLUR, "Obscure on Boundary"}, {IDOK, "GO(&G)"}};
  if (msg == WM_INITDIALOG) {
    ui_dialog_open(dlg, "Offset", texts, 8);
    int direction = g_offset.direction;
    if (!g_work.keep_backup) {  // without the backup copy the ball has no source to read
      direction = OFFSET_Z_AXIS;
      ui_enable(dlg, IDC_OFFSET_NORMAL, 0);
    }
    // Catches a stored direction outside 1 to 3. The Z axis forced above passes this test, so
    // Normal cannot come back while it is disabled.
    if (direction < 1 || direction > 3) direction = OFFSET_NORMAL;
    ui_check_radio(dlg, k_offset_ids, 3, direction - 1);
    ui_set_field_number(dlg, IDC_OFFSET_VALUE, "%8.3f", g_offset.amount);
    ui_check(dlg, IDC_OFFSET_PAINTED, g_offset.painted_only);
    ui_check(dlg, IDC_OFFSET_BLUR, g_offset.blend_boundary);
    // Has to follow the two checks and the radio above, because it decides from what the controls
    // show.
    ui_offset_enable_blur(dlg);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case IDC_OFFSET_PAINTED:
      // The paint and blur switches are stored at the click, while direction and amount wait for
      // OK. A Cancel therefore keeps the first two and drops the others.
      g_offset.painted_only = ui_checked(dlg, IDC_OFFSET_PAINTED);
      ui_offset_enable_blur(dlg);
      break;
    case IDC_OFFSET_BLUR:
      g_offset.blend_boundary = ui_checked(dlg, IDC_OFFSET_BLUR);
      break;
    case IDC_OFFSET_NORMAL:
    case IDC_OFFSET_Z:
    case IDC_OFFSET_HORIZONTAL:
      ui_offset_enable_blur(dlg);
      break;
    case IDOK: {
      double amount;
      // The amount is checked before the direction is stored, so a refused number leaves both as
      // they were. The limit is the float one because the amount is kept as a float.
      if (!ui_take_field_number(dlg, IDC_OFFSET_VALUE, APP_FLOAT_LIMIT, &amount)) return TRUE;
      int i = ui_checked_radio(dlg, k_offset_ids, 3);
      if (i >= 0) g_offset.direction = i + 1;
      g_offset.amount = (float)amount;
      EndDialog(dlg, 1);
      break;
    }
    case IDCANCEL:
      EndDialog(dlg, 0);
      break;
  }
  return TRUE;
}

int ui_offset_work_dialog(HWND owner) { return ui_run_dialog(owner, IDD_OFFSET_WORK, ui_offset_work_dialog_proc); }

// ---- 216 XYZ cut ----

static const int k_cut_checks[4] = {IDC_CUT_USE_XMAX, IDC_CUT_USE_YMAX, IDC_CUT_USE_XMIN, IDC_CUT_USE_YMIN};
static const int k_cut_fields[4] = {IDC_CUT_XMAX, IDC_CUT_YMAX, IDC_CUT_XMIN, IDC_CUT_YMIN};
static const int k_cut_spins[4] = {IDC_CUT_SPIN_XMAX, IDC_CUT_SPIN_YMAX, IDC_CUT_SPIN_XMIN, IDC_CUT_SPIN_YMIN};
static double s_cut_limits[4];  // X max, Y max, X min, Y min while dialog 216 is open

// Fits a typed limit to the cell grid. It is first held between the edge of the work and one pitch
// from the opposite limit, then rounded to the nearest whole number of pitches from the origin.
double ui_snap_cut_limit(int which, double v, const double limits[4], double origin, double max,
                         double pitch) {
  int is_max = which == CUT_XMAX || which == CUT_YMAX;
  // 0 for X, 1 for Y. Added to CUT_XMIN or CUT_XMAX it gives the opposite limit of the same axis,
  // which relies on the Y constant following directly after the X one.
  int axis = which == CUT_XMAX || which == CUT_XMIN ? 0 : 1;
  if (is_max) {
    // One pitch is the least width left between the limits. With a minimum of 2.0 and a pitch of
    // 0.5, a maximum typed as 2.2 becomes 2.5.
    double low = limits[CUT_XMIN + axis] + pitch;
    if (v > max) return max;
    if (v < low) return low;
  } else {
    double high = limits[CUT_XMAX + axis] - pitch;
    if (v < origin) return origin;
    if (v > high) return high;
  }
  // Adding 0.5 before trunc rounds to the nearest step, as v is not below the origin here. With
  // origin 0, pitch 0.5 and v 3.3: 6.6 + 0.5 = 7.1, cut to 7, which gives 3.5.
  return origin + pitch * trunc((v - origin) / pitch + 0.5);
}

static double ui_cut_box(int which) {
  const double box[4] = {g_work.max_x, g_work.max_y, g_work.origin_x, g_work.origin_y};
  return box[which];
}

static double ui_cut_origin(int which) { return which == CUT_XMAX || which == CUT_XMIN ? g_work.origin_x : g_work.origin_y; }

static double ui_cut_max(int which) { return which == CUT_XMAX || which == CUT_XMIN ? g_work.max_x : g_work.max_y; }

static void ui_cut_show(HWND dlg, int which) { ui_set_field_number(dlg, k_cut_fields[which], "%9.3f", s_cut_limits[which]); }

// Reads the field of a limit in use and snaps it; a value that changes is written back. A field
// without a number keeps the limit as it was: 0 (tell: refused with its message).
static int ui_cut_snap(HWND dlg, int which, int tell) {
  // A limit not in use already holds the edge of the work box, and its greyed field is not read.
  if (!g_cut_limit_used[which]) return 1;
  double v;
  if (!ui_read_field(dlg, k_cut_fields[which], nullptr, 0.0, APP_LENGTH_LIMIT, 0, &v)) {
    if (tell) ui_tell_refused_field(dlg, k_cut_fields[which]);
    return 0;
  }
  double s = ui_snap_cut_limit(which, v, s_cut_limits, ui_cut_origin(which), ui_cut_max(which), g_work.pitch);
  s_cut_limits[which] = s;
  // The text is rewritten only when the snap moved the value, so a number already on the grid
  // keeps the form the user typed.
  if (s != v) ui_cut_show(dlg, which);
  return 1;
}

static void ui_cut_enable(HWND dlg, int which) {
  ui_enable(dlg, k_cut_fields[which], g_cut_limit_used[which]);
  ui_enable(dlg, k_cut_spins[which], g_cut_limit_used[which]);
}

// The Z fields and the texts the dialog wrote into them: a field the user left as shown keeps
// the exact top or bottom behind its five decimals.
static const int k_cut_z_fields[2] = {IDC_CUT_Z, IDC_CUT_Z_MIN};
static UiShownNumber s_cut_z_shown[2];

// Takes the Z fields that hold a number. tell: a field that does not is refused with its message
// and 0 is returned; otherwise it is skipped and keeps the value taken before.
static int ui_cut_take_z(HWND dlg, int tell) {
  // Same order as k_cut_z_fields and s_cut_z_shown. The targets are floats, hence APP_FLOAT_LIMIT
  // as the bound below.
  float* const dest[2] = {&g_xyz_cut.cut_z, &g_xyz_cut.min_z};
  double v[2];
  for (int i = 0; i < 2; i++) {
    const UiShownNumber* s = &s_cut_z_shown[i];
    if (ui_read_field(dlg, k_cut_z_fields[i], s->text, s->value, APP_FLOAT_LIMIT, 0, &v[i])) continue;
    if (!tell) {
      // While the user is typing, a field may be empty or half written. It then falls back to the
      // value taken last, and the other field can still be updated.
      v[i] = *dest[i];
      continue;
    }
    ui_tell_refused_field(dlg, k_cut_z_fields[i]);
    return 0;
  }
  // Stored only after both fields have been read, so a refusal changes neither value.
  for (int i = 0; i < 2; i++) *dest[i] = (float)v[i];
  return 1;
}

// One step of a spin control by the pitch, within the work box and the other limit.
static void ui_cut_spin(HWND dlg, int which, int up) {
  double p = g_work.pitch, v = s_cut_limits[which];
  int axis = which == CUT_XMAX || which == CUT_XMIN ? 0 : 1;
  // Repeated additions of the pitch drift by tiny amounts. The tolerance of a millionth of a pitch
  // lets a limit that is equal but for this drift count as reached.
  const double eps = p * 1e-6;
  if (which == CUT_XMAX || which == CUT_YMAX) {
    if (up) {
      // Only growing past the work box brings the message. A step that would bring the two limits
      // too close is ignored silently and the field shows the same value again.
      if (v >= ui_cut_max(which) - eps) {
        ui_show_cannot_enlarge(dlg);
        return;
      }
      v += p;
    } else if (v - p >= s_cut_limits[CUT_XMIN + axis] + p - eps) {
      v -= p;
    }
  } else if (!up) {
    if (v <= ui_cut_origin(which) + eps) {
      ui_show_cannot_enlarge(dlg);
      return;
    }
    v -= p;
  } else if (v + p <= s_cut_limits[CUT_XMAX + axis] - p + eps) {
    v += p;
  }
  s_cut_limits[which] = v;
  ui_cut_show(dlg, which);
}

// Gives -1 for an id not in the table. The dialog procedure uses this to tell which group of
// controls a message comes from.
static int ui_cut_index(const int* ids, int id) {
  for (int i = 0; i < 4; i++)
    if (ids[i] == id) return i;
  return -1;
}

static INT_PTR CALLBACK ui_xyz_cut_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  static const DialogText texts[] = {{IDC_CUT_Z_LABEL, "Z-Cut VALUE"}, {IDC_CUT_Z_MIN_LABEL, "Z-Min VALUE"},
                                     {IDC_CUT_TO_BOTTOM, "Cut-Part to Bottom"},
                                     {IDC_CUT_BOTTOM_FOLLOWS, "Bottom-Part to Minimum"}};
  switch (msg) {
    case WM_INITDIALOG:
      ui_dialog_open(dlg, "XYZ-Cut", texts, 4);
      // Each opening starts afresh: both options off, the Z values at the top and bottom of the
      // work, and no side limit in use.
      g_xyz_cut.cut_to_bottom = g_xyz_cut.bottom_to_min = 0;
      g_xyz_cut.cut_z = (float)g_work.top_z;
      g_xyz_cut.min_z = (float)g_work.bottom_z;
      ui_show_number(dlg, IDC_CUT_Z, "%12.5f", g_work.top_z, &s_cut_z_shown[0]);
      ui_show_number(dlg, IDC_CUT_Z_MIN, "%12.5f", g_work.bottom_z, &s_cut_z_shown[1]);
      // Filling a field can itself raise EN_CHANGE while the other one is not yet written. Both
      // are read once more here, when their texts and exact values are in place.
      ui_cut_take_z(dlg, 0);
      for (int i = 0; i < 4; i++) {
        g_cut_limit_used[i] = 0;
        // The limits start at the edges of the work box, so a limit that is never ticked cuts
        // nothing off its side.
        s_cut_limits[i] = ui_cut_box(i);
        ui_cut_show(dlg, i);
        ui_cut_enable(dlg, i);
        ui_spin_init(dlg, k_cut_spins[i]);
      }
      return TRUE;
    case WM_NOTIFY: {
      // The initialisers run from left to right, so ui_cut_index already sees the id that
      // ui_spin_step has written. Keep this order.
      int id = 0, step = ui_spin_step(lparam, &id), i = ui_cut_index(k_cut_spins, id);
      if (!step || i < 0) return FALSE;
      // Takes over a number typed just before the click, so that the step starts from what the
      // field shows. If it holds no number, the step starts from the last limit and overwrites the
      // text.
      ui_cut_snap(dlg, i, 0);
      ui_cut_spin(dlg, i, step > 0);
      SetWindowLongPtrA(dlg, DWLP_MSGRESULT, 1);  // the control keeps its own position
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wparam), code = HIWORD(wparam);
      if ((id == IDC_CUT_Z || id == IDC_CUT_Z_MIN) && code == EN_CHANGE) {
        ui_cut_take_z(dlg, 0);  // the Z values are taken at every change
        return TRUE;
      }
      int field = ui_cut_index(k_cut_fields, id);
      if (field >= 0 && code == EN_KILLFOCUS) {  // snapped when the user leaves the field
        ui_cut_snap(dlg, field, 0);
        return TRUE;
      }
      int check = ui_cut_index(k_cut_checks, id);
      if (check >= 0) {
        // Ticking keeps the limit at the box edge as the starting value. Unticking puts it back
        // there, which discards what was typed.
        g_cut_limit_used[check] = ui_checked(dlg, id);
        if (!g_cut_limit_used[check]) {
          s_cut_limits[check] = ui_cut_box(check);
          ui_cut_show(dlg, check);
        }
        ui_cut_enable(dlg, check);
        return TRUE;
      }
      if (id == IDC_CUT_TO_BOTTOM) g_xyz_cut.cut_to_bottom = ui_checked(dlg, id);
      else if (id == IDC_CUT_BOTTOM_FOLLOWS) g_xyz_cut.bottom_to_min = ui_checked(dlg, id);
      else if (id == IDCANCEL) EndDialog(dlg, 0);
      else if (id == IDOK) {
        // The Z values and options have been stored all along; OK reads the Z fields again only to
        // refuse one without a number.
        if (!ui_cut_take_z(dlg, 1)) return TRUE;
        // Pressing Enter can reach OK without the field losing the focus, so the limits are
        // snapped once more. The two maxima come first, against the minima known so far, then the
        // minima against the new maxima.
        for (int i = 0; i < 4; i++)
          if (!ui_cut_snap(dlg, i, 1)) return TRUE;
        // All four sides are handed over, ticked or not; an unticked one carries the edge of the
        // work box.
        g_xyz_cut.crop_max[0] = s_cut_limits[CUT_XMAX];
        g_xyz_cut.crop_max[1] = s_cut_limits[CUT_YMAX];
        g_xyz_cut.crop_min[0] = s_cut_limits[CUT_XMIN];
        g_xyz_cut.crop_min[1] = s_cut_limits[CUT_YMIN];
        EndDialog(dlg, 1);
      }
      return TRUE;
    }
  }
  return FALSE;
}

int ui_xyz_cut_dialog(HWND owner) { return ui_run_dialog(owner, IDD_XYZ_CUT, ui_xyz_cut_dialog_proc); }

// ---- 220 removed volume ----

// Cubic metres keep the 0.001 mm3 of the millimetre form (12 decimals): with 6, every volume
// below 500 mm3 would read 0. Without a backup of the same grid (after a thinning or a crop,
// or before anything was cut) there is nothing to compare, and the dialog says so instead of
// showing 0.
void ui_format_volume(double cubic_mm, int m3, int english, char* text) {
  // The buffer must hold UI_VOLUME_TEXT_SIZE bytes. The factor 1e-9 turns cubic millimetres into
  // cubic metres, so 1234.5 reads as 0.000001234500.
  if (!work_backup_comparable())
    snprintf(text, UI_VOLUME_TEXT_SIZE, "%s", english ? "No comparison (grid changed)" : "比較できません(格子が変更)");
  else if (m3)
    snprintf(text, UI_VOLUME_TEXT_SIZE, english ? "%.12f (Cubic m)" : "%.12f (立方m)", cubic_mm * 1e-9);
  else
    snprintf(text, UI_VOLUME_TEXT_SIZE, english ? "%.3f (Cubic mm)" : "%.3f (立法mm)", cubic_mm);
}

extern double g_removed_volume;

static INT_PTR CALLBACK ui_removed_volume_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  static const DialogText texts[] = {{IDC_VOLUME_LABEL, "Volume:"}, {IDC_VOLUME_PLUS, "+ :Increase"},
                                     {IDC_VOLUME_MINUS, "- :Decrease"}, {IDOK, "OK(&O)"}};
  if (msg == WM_INITDIALOG) {
    ui_dialog_open(dlg, "Cutting Volume", texts, 4);
    char text[UI_VOLUME_TEXT_SIZE];
    // The sign of the volume is printed as it is; the plus and minus legends of the dialog explain
    // it.
    ui_format_volume(g_removed_volume, g_settings.volume_unit, g_english_ui, text);
    SetDlgItemTextA(dlg, IDC_VOLUME_VALUE, text);
    return TRUE;
  }
  if (msg == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    // The comparison itself is the result: 1 for OK, 0 for Cancel.
    EndDialog(dlg, LOWORD(wparam) == IDOK);
    return TRUE;
  }
  return FALSE;
}

int ui_removed_volume_dialog(HWND owner) {
  return ui_run_dialog(owner, IDD_REMOVED_VOLUME, ui_removed_volume_dialog_proc);
}

// ---- pens: 219 strip pen and 272 emphasis ----

static const int k_pen_buttons[7] = {IDC_PEN_1, IDC_PEN_2, IDC_PEN_3, IDC_PEN_4, IDC_PEN_5, IDC_PEN_6, IDC_PEN_7};
static const int k_pen_swatches[7] = {IDC_SWATCH_1, IDC_SWATCH_2, IDC_SWATCH_3, IDC_SWATCH_4,
                                      IDC_SWATCH_5, IDC_SWATCH_6, IDC_SWATCH_7};
// The order matters: dialog 219 uses the first 8 entries and dialog 272 the first 10. A null text
// means that the control keeps its content.
static const DialogText k_pen_texts[] = {{IDC_PEN_1, "Pen1(&1)"}, {IDC_PEN_2, "Pen2(&2)"}, {IDC_PEN_3, "Pen3(&3)"},
                                         {IDC_PEN_4, "Pen4(&4)"}, {IDC_PEN_5, "Pen5(&5)"}, {IDC_PEN_6, "Pen6(&6)"},
                                         {IDC_PEN_7, "Pen7(&7)"}, {IDC_PEN_ALL, "Clear All(&A)"},
                                         {IDC_PEN_PAINT, "Penki(&P)"}, {IDC_WIDTH_LABEL, "Width : "},
                                         {IDC_WIDTH, nullptr}};
// The swatch brushes of the open pen dialog (one pen dialog is open at a time): 7 pens, paint.
static HBRUSH s_swatch_brushes[8];

// Called once per opening and paired with ui_free_swatches. It overwrites the handles without
// deleting them, so a second call in between would leak the brushes. The seven pen colours must
// lie in a row from COLOR_PEN1 on.
static void ui_make_swatches(void) {
  for (int i = 0; i < 7; i++) s_swatch_brushes[i] = CreateSolidBrush((COLORREF)g_colors.c[COLOR_PEN1 + i]);
  s_swatch_brushes[7] = CreateSolidBrush((COLORREF)g_colors.c[COLOR_PENKI]);
}

static void ui_free_swatches(void) {
  for (HBRUSH& b : s_swatch_brushes) {
    if (b) DeleteObject(b);
    // Clearing the handle makes a repeated call harmless.
    b = nullptr;
  }
}

// WM_CTLCOLORSTATIC of a pen dialog: the swatch's brush, or 0 for other statics.
static INT_PTR ui_swatch_brush(HWND control) {
  int id = GetDlgCtrlID(control);
  for (int i = 0; i < 7; i++)
    if (id == k_pen_swatches[i]) return (INT_PTR)s_swatch_brushes[i];
  if (id == IDC_SWATCH_PAINT) return (INT_PTR)s_swatch_brushes[7];
  return 0;
}

static void ui_pen_dialog_texts(HWND dlg, const char* title, int count) {
  // The count of 0 sets only the title and the Cancel text, because ui_dialog_open does not skip
  // null texts. The loop below does that itself.
  ui_dialog_open(dlg, title, k_pen_texts, 0);
  if (!g_english_ui) return;
  for (int i = 0; i < count; i++)
    if (k_pen_texts[i].english) SetDlgItemTextA(dlg, k_pen_texts[i].id, k_pen_texts[i].english);
}

static INT_PTR CALLBACK ui_strip_pen_color_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_INITDIALOG:
      // 0 means that nothing was chosen. It is reset at the opening, so a Cancel leaves 0 rather
      // than the pen of an earlier run.
      g_strip_pen = 0;
      ui_make_swatches();
      ui_pen_dialog_texts(dlg, "Clear Penki", 8);
      return TRUE;
    case WM_CTLCOLORSTATIC:
      // For this message a dialog procedure returns the brush directly, not through
      // DWLP_MSGRESULT. A 0 leaves the control to the default colours.
      return ui_swatch_brush((HWND)lparam);
    case WM_DESTROY:
      // The window may ask for the brushes until it is destroyed, so they are freed here and not
      // at EndDialog. This also covers each way of closing the dialog.
      ui_free_swatches();
      return FALSE;
    case WM_COMMAND: {
      int id = LOWORD(wparam);
      if (id == IDCANCEL) {
        EndDialog(dlg, 0);
        return TRUE;
      }
      // 1 to 7 name a pen and 8 stands for all of them. Any other command leaves 0 and the dialog
      // stays open.
      int pen = id == IDC_PEN_ALL ? 8 : 0;
      for (int i = 0; i < 7; i++)
        if (id == k_pen_buttons[i] || (id == k_pen_swatches[i] && HIWORD(wparam) == STN_CLICKED)) pen = i + 1;
      if (pen) {  // one click chooses and closes
        g_strip_pen = pen;
        EndDialog(dlg, 1);
      }
      return TRUE;
    }
  }
  return FALSE;
}

int ui_strip_pen_dialog(HWND owner) { return ui_run_dialog(owner, IDD_STRIP_PEN, ui_strip_pen_color_dialog_proc); }

// Positions 0 to 6 are the pens 1 to 7, and position 7 is the paint. Opening and OK both convert
// by this order.
static const int k_emphasis_ids[8] = {IDC_PEN_1, IDC_PEN_2, IDC_PEN_3, IDC_PEN_4,
                                      IDC_PEN_5, IDC_PEN_6, IDC_PEN_7, IDC_PEN_PAINT};

static INT_PTR CALLBACK ui_emphasis_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_INITDIALOG:
      ui_make_swatches();
      ui_pen_dialog_texts(dlg, "Emphasis Pen or Penki Color", 10);
      ui_check_radio(dlg, k_emphasis_ids, 8,
                     g_emphasis_pen >= 1 && g_emphasis_pen <= 7 ? g_emphasis_pen - 1 : 7);
      ui_set_field_number(dlg, IDC_WIDTH, "%8.3f", g_emphasis_width);
      return TRUE;
    case WM_CTLCOLORSTATIC:
      return ui_swatch_brush((HWND)lparam);
    case WM_DESTROY:
      ui_free_swatches();
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        double width;
        // The width is checked first, so a refused number leaves the stored pen unchanged too.
        if (!ui_take_field_number(dlg, IDC_WIDTH, APP_LENGTH_LIMIT, &width)) return TRUE;
        int i = ui_checked_radio(dlg, k_emphasis_ids, 8);
        if (i >= 0) g_emphasis_pen = i == 7 ? PAINT_PEN : i + 1;
        g_emphasis_width = width;
        EndDialog(dlg, 1);
      } else if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dlg, 0);
      }
      return TRUE;
  }
  return FALSE;
}

int ui_emphasis_dialog(HWND owner) { return ui_run_dialog(owner, IDD_EMPHASIS, ui_emphasis_dialog_proc); }

// ---- 271 difference paint ----

static INT_PTR CALLBACK ui_difference_paint_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  static const DialogText texts[] = {{IDC_DIFF_AREA_GROUP, "Area"}, {IDC_DIFF_PLUS, "Plus"},
                                     {IDC_DIFF_MINUS, "Minus"}, {IDC_DIFF_MARGIN_GROUP, "Difference Margin"},
                                     {IDC_DIFF_DIRECTION_GROUP, "Check Direction"}, {IDC_DIFF_HEIGHT, "Height"},
                                     {IDC_DIFF_NORMAL, "Normal"}, {IDC_DIFF_COLOR_GROUP, "Color"},
                                     {IDC_DIFF_PAINT, "Penki"}, {IDC_DIFF_PEN, "Pen"},
                                     {IDC_DIFF_KEEP, "Keep Original Color"}, {IDC_WIDTH_LABEL, "Width : "}};
  const DifferenceSettings* d = &g_difference;
  if (msg == WM_INITDIALOG) {
    ui_dialog_open(dlg, "Penki of Difference", texts, 12);
    // Any area other than -1 shows as Plus, and OK stores only 1 or -1.
    ui_check(dlg, IDC_DIFF_PLUS, d->area != -1);
    ui_check(dlg, IDC_DIFF_MINUS, d->area == -1);
    ui_set_field_number(dlg, IDC_DIFF_MARGIN, "%8.3f", d->margin);
    ui_check(dlg, IDC_DIFF_HEIGHT, !d->along_normal);
    ui_check(dlg, IDC_DIFF_NORMAL, d->along_normal);
    ui_check(dlg, IDC_DIFF_PAINT, !d->use_pen);
    ui_check(dlg, IDC_DIFF_PEN, d->use_pen);
    SetDlgItemInt(dlg, IDC_DIFF_PEN_NUMBER, (UINT)d->pen, TRUE);
    ui_enable(dlg, IDC_DIFF_PEN_NUMBER, d->use_pen);
    // The box has the opposite sense of the setting: ticked means unmark_same is 0. OK turns it
    // round in the same way.
    ui_check(dlg, IDC_DIFF_KEEP, d->unmark_same == 0);
    ui_set_field_number(dlg, IDC_WIDTH, "%8.3f", d->spread);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  int id = LOWORD(wparam);
  if (id == IDC_DIFF_PAINT || id == IDC_DIFF_PEN) {
    // Runs for a click on either radio, so the pen number can be edited only while Pen is chosen.
    ui_enable(dlg, IDC_DIFF_PEN_NUMBER, ui_checked(dlg, IDC_DIFF_PEN));
  } else if (id == IDCANCEL) {
    EndDialog(dlg, 0);
  } else if (id == IDOK) {
    int use_pen = ui_checked(dlg, IDC_DIFF_PEN);
    BOOL ok = FALSE;
    int pen = (int)GetDlgItemInt(dlg, IDC_DIFF_PEN_NUMBER, &ok, TRUE);
    // The number matters only in pen mode. With Paint chosen, an empty or wrong pen number does
    // not block OK, and the pen stored before is kept.
    if (use_pen && (!ok || pen < 1 || pen > 7)) {
      ui_warn(dlg, "Pen No = 1-7", "Warning");  // stays open
      return TRUE;
    }
    double margin, spread;
    // Both lengths go into locals before anything is stored, so a refusal leaves all the settings
    // as they were. The second field is not read when the first is refused, which gives one
    // message at a time.
    if (!ui_take_field_number(dlg, IDC_DIFF_MARGIN, APP_LENGTH_LIMIT, &margin) ||
        !ui_take_field_number(dlg, IDC_WIDTH, APP_LENGTH_LIMIT, &spread))
      return TRUE;
    DifferenceSettings* w = &g_difference;
    w->area = ui_checked(dlg, IDC_DIFF_MINUS) ? -1 : 1;
    if (use_pen) w->pen = pen;
    w->margin = margin;
    w->use_pen = use_pen;
    w->along_normal = ui_checked(dlg, IDC_DIFF_NORMAL);
    w->spread = spread;
    w->unmark_same = ui_checked(dlg, IDC_DIFF_KEEP) ? 0 : 1;
    EndDialog(dlg, 1);
  }
  return TRUE;
}

int ui_difference_paint_dialog(HWND owner) {
  return ui_run_dialog(owner, IDD_DIFFERENCE_PAINT, ui_difference_paint_dialog_proc);
}

// ---- 273 merge ----

static INT_PTR CALLBACK ui_merge_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  static const DialogText texts[] = {{IDC_MERGE_HIGHER, "Higher"}, {IDC_MERGE_LOWER, "Lower"}};
  if (msg == WM_INITDIALOG) {
    ui_dialog_open(dlg, "Merge Work", texts, 2);
    ui_check(dlg, IDC_MERGE_HIGHER, g_merge_mode > 0);
    ui_check(dlg, IDC_MERGE_LOWER, g_merge_mode <= 0);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  if (LOWORD(wparam) == IDOK) {
    // Only Lower is read, so with neither button checked the result is Higher.
    g_merge_mode = ui_checked(dlg, IDC_MERGE_LOWER) ? -1 : 1;
    EndDialog(dlg, 1);
  } else if (LOWORD(wparam) == IDCANCEL) {
    EndDialog(dlg, 0);
  }
  return TRUE;
}

int ui_merge_dialog(HWND owner) { return ui_run_dialog(owner, IDD_MERGE, ui_merge_dialog_proc); }

// ---- 274 thinning ----

static int64_t ui_thin_cells(int32_t count, int n, int add) {
  // Counts the cells left when each n-th one is kept, starting with the first. With 10 cells and n
  // = 4, cells 0, 4 and 8 remain, which makes 3; with add, the last cell 9 joins them, which makes
  // 4. With n = 3 cell 9 is kept anyway and add changes nothing. The result is at least 2.
  int64_t q = ((int64_t)count - 1) / n;
  int64_t cells = q + 1;
  if (add && q * n < (int64_t)count - 1) cells = q + 2;
  return cells < 2 ? 2 : cells;
}

void ui_thin_prediction(int32_t nx, int32_t ny, double top, double bottom, int n, int add_x, int add_y,
                        int save_level, ThinPrediction* out) {
  // Keeps the divisions below from dividing by 0; n = 1 predicts the sizes without thinning.
  if (n < 1) n = 1;
  out->cells_x = ui_thin_cells(nx, n, add_x);
  out->cells_y = ui_thin_cells(ny, n, add_y);
  int64_t bytes_per_cell = save_level == SAVE_LINES ? 9 : save_level == SAVE_ATTRS ? 5 : 4;
  // Worked out in 64 bits, as the product of two cell counts can exceed 32. With 101 by 101 cells,
  // n = 2 and 4 bytes per cell: 51 * 51 * 4 + 168 = 10572.
  out->dmf_bytes = out->cells_x * out->cells_y * bytes_per_cell + 168;
  // The height is divided into steps of n, rounded up, plus one for the closing level. A height of
  // 10 with n = 2 gives 6 levels; a flat work still gets 2.
  double levels = ceil((top - bottom) / n) + 1.0;
  out->levels_z = levels < 2.0 ? 2 : (int64_t)levels;
  int64_t x = out->cells_x, y = out->cells_y, z = out->levels_z;
  // Sums the three faces of the thinned box. For 51 by 51 cells and 6 levels: 30 * (2601 + 306 +
  // 306) + 152 = 96542.
  out->dme_bytes = 30 * (x * y + y * z + x * z) + 152;
}

void ui_format_count(int64_t v, char* text) {
  // The buffer must hold 32 bytes. The longest 64-bit number has 19 digits and a sign, so it still
  // fits with six one-byte separators and the final zero.
  snprintf(text, 32, "%lld", (long long)v);
  ui_insert_thousands_separators(text);
}

static int s_thin_add_x, s_thin_add_y;  // the end conditions as stored when 274 opened

// The typed thin count (its whole part); 0 when the field holds no number within the int range.
static int ui_thin_count(HWND dlg, int* n) {
  double v;
  // The bound is the largest int, so the conversion below cannot overflow. The fraction is
  // dropped: 2.9 counts as 2.
  if (!ui_read_field(dlg, IDC_THIN_COUNT, nullptr, 0.0, 2147483647.0, 0, &v)) return 0;
  *n = (int)v;
  return 1;
}

static void ui_thin_refresh(HWND dlg) {
  int n = 1;
  // While the field is empty or holds less than 2, the sizes shown are those of the work without
  // thinning. No message appears, as this runs again at every timer tick.
  if (!ui_thin_count(dlg, &n) || n < 2) n = 1;
  ThinPrediction p;
  ui_thin_prediction(g_work.nx, g_work.ny, g_work.top_z, g_work.bottom_z, n, s_thin_add_x, s_thin_add_y,
                     g_work.save_level, &p);
  char text[32];
  ui_format_count(p.dmf_bytes, text);
  SetDlgItemTextA(dlg, IDC_THIN_DMF, text);
  ui_format_count(p.dme_bytes, text);
  SetDlgItemTextA(dlg, IDC_THIN_DME, text);
}

static INT_PTR CALLBACK ui_thin_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  static const DialogText texts[] = {{IDC_THIN_COUNT_LABEL, "Thin Count : "}, {IDC_THIN_END_GROUP, "End Condition"},
                                     {IDC_THIN_X_LABEL, "X-End"}, {IDC_THIN_Y_LABEL, "Y-End"},
                                     {IDC_THIN_X_ADD, "Add"}, {IDC_THIN_X_CUT, "Cut"}, {IDC_THIN_Y_ADD, "Add"},
                                     {IDC_THIN_Y_CUT, "Cut"}, {IDC_THIN_DMF_LABEL, "DMF Size ="},
                                     {IDC_THIN_DME_LABEL, "DME Size >"}};
  switch (msg) {
    case WM_INITDIALOG:
      ui_dialog_open(dlg, "Thin", texts, 10);
      SetDlgItemInt(dlg, IDC_THIN_COUNT, (UINT)g_thin.factor, TRUE);
      s_thin_add_x = g_thin.add_x_edge;
      s_thin_add_y = g_thin.add_y_edge;
      ui_check(dlg, IDC_THIN_X_ADD, s_thin_add_x);
      ui_check(dlg, IDC_THIN_X_CUT, !s_thin_add_x);
      ui_check(dlg, IDC_THIN_Y_ADD, s_thin_add_y);
      ui_check(dlg, IDC_THIN_Y_CUT, !s_thin_add_y);
      ui_spin_init(dlg, IDC_THIN_SPIN);
      ui_thin_refresh(dlg);
      // Typing in the count field is not handled in WM_COMMAND; the timer reads the field again
      // every 100 ms and renews both sizes.
      SetTimer(dlg, THIN_TIMER, THIN_TIMER_MS, nullptr);
      return TRUE;
    case WM_TIMER:
      if (wparam == THIN_TIMER) ui_thin_refresh(dlg);
      return TRUE;
    case WM_NOTIFY: {
      int id = 0, step = ui_spin_step(lparam, &id);
      if (!step || id != IDC_THIN_SPIN) return FALSE;
      int n = 2;
      // Without a usable count, either arrow just writes 2. Otherwise it moves by one, stops at 2
      // downwards and at the largest int upwards, where n++ would overflow.
      if (!ui_thin_count(dlg, &n) || n < 2) n = 2;  // the arrows start from the least count
      else if (step > 0 && n < 2147483647) n++;
      else if (step < 0 && n > 2) n--;
      char text[16];
      snprintf(text, sizeof text, "%d", n);
      SetDlgItemTextA(dlg, IDC_THIN_COUNT, text);
      // A nonzero result refuses the control's own move, so it stays in the middle and later
      // clicks keep arriving.
      SetWindowLongPtrA(dlg, DWLP_MSGRESULT, 1);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDCANCEL) {
        KillTimer(dlg, THIN_TIMER);
        EndDialog(dlg, 0);
      } else if (LOWORD(wparam) == IDOK) {
        int n;
        // Two separate refusals: a text that is no number gets the general message, while a number
        // below 2 gets its own warning and is replaced by 2. Both return with the timer still
        // running, so the sizes go on following the field.
        if (!ui_thin_count(dlg, &n)) {
          ui_tell_refused_field(dlg, IDC_THIN_COUNT);
          return TRUE;
        }
        if (n < 2) {
          // The English interface shows English: the Japanese text alone would be unreadable there.
          if (g_english_ui) ui_warn(dlg, "Set the count to 2 or more.", "Thinning Count Error");
          else ui_warn(dlg, "2以上の値を設定して下さい。", "間引き数エラー");
          SetDlgItemTextA(dlg, IDC_THIN_COUNT, "2");
          return TRUE;
        }
        KillTimer(dlg, THIN_TIMER);
        // The count and both end conditions are stored here only, so a Cancel changes nothing in
        // g_thin.
        g_thin.factor = n;
        g_thin.add_x_edge = ui_checked(dlg, IDC_THIN_X_ADD);
        g_thin.add_y_edge = ui_checked(dlg, IDC_THIN_Y_ADD);
        EndDialog(dlg, 1);
      }
      return TRUE;
  }
  return FALSE;
}

int ui_thin_dialog(HWND owner) { return ui_run_dialog(owner, IDD_THIN, ui_thin_dialog_proc); }
