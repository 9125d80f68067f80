// option_dialogs.cpp - the modal option dialogs (see option_dialogs.h) and their commands.
#include "ui/option_dialogs.h"

#include <stdio.h>
#include <string.h>

#include "definitions/controller.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "resources/dialogs_options.h"
#include "resources/resource_ids.h"
#include "shell/definition_commands.h"
#include "shell/message_box.h"
#include "shell/numbers.h"
#include "shell/message_file.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "ui/command_arms.h"
#include "ui/commands.h"
#include "ui/file_dialogs.h"
#include "ui/ui_state.h"
#include "ui/window_probe.h"
#include "view/info_panel.h"
#include "view/measure.h"
#include "view/run_drawing.h"
#include "view/view.h"
#include "view/view_state.h"
#include "work/work_model.h"

// Works on true arrays only. Given a pointer, such as an array parameter, it would compile and
// yield a wrong count.
#define COUNT(a) ((int)(sizeof(a) / sizeof((a)[0])))

// Replaces the template's texts when the English interface is on and otherwise leaves them alone.
// Id 0 in the table stands for the dialog's own title, not for a control.
void ui_set_english_texts(HWND dlg, const UiDialogText* texts, int count) {
  if (!g_english_ui) return;
  for (int i = 0; i < count; i++) {
    if (texts[i].id == 0) SetWindowTextA(dlg, texts[i].english);
    else SetDlgItemTextA(dlg, texts[i].id, texts[i].english);
  }
}

// The position and size arguments are ignored because of the two NOMOVE and NOSIZE flags; only the
// stacking order changes.
void ui_make_topmost(HWND dlg) { SetWindowPos(dlg, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// Blocks until the dialog is closed and returns the value given to EndDialog: 1 for OK, 0 for
// Cancel. Windows returns 0 or -1 when the dialog cannot be created, which is why callers compare
// with 1 instead of testing for nonzero.
INT_PTR ui_run_option_dialog(HWND owner, int template_id, DLGPROC proc, LPARAM lparam) {
  ui_probe_dialog_opening();
  return DialogBoxParamA((HINSTANCE)g_instance, MAKEINTRESOURCEA(template_id), owner, proc, lparam);
}

// Yields exactly 0 or 1, so the result can be stored as a switch or compared with one.
static int checked(HWND dlg, int id) { return IsDlgButtonChecked(dlg, id) == BST_CHECKED; }
static void check(HWND dlg, int id, int on) { CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED); }
static void enable(HWND dlg, int id, int on) { EnableWindow(GetDlgItem(dlg, id), on ? TRUE : FALSE); }

// The OK and Cancel arms every dialog shares; ok stores the working values and may refuse.
static INT_PTR end_on_command(HWND dlg, WPARAM wparam, int (*ok)(HWND dlg)) {
  int id = LOWORD(wparam);
  if (id == IDOK) {
    // A refused OK leaves the dialog open with the user's entries in place. The message still
    // counts as handled.
    if (!ok || ok(dlg)) EndDialog(dlg, 1);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dlg, 0);
    return TRUE;
  }
  return FALSE;
}

static const char k_cancel_en[] = "Cancel";

// The number fields of the open dialog (one modal dialog here at a time): the text each showed
// and the exact value behind it, so that OK with a field untouched keeps that value; slot i is
// the dialog's i-th field.
enum { OPTION_FIELDS = 8 };
// The hand-tool dialog uses all eight slots, 0 to 7, so a dialog with a ninth field needs a larger
// OPTION_FIELDS. Because the slots are shared, each init must fill the ones its ok function reads.
static UiShownNumber s_fields[OPTION_FIELDS];

// Shows the value and records it in the slot. The same slot and control id must be passed to
// take_number later, or the field would be compared with another field's record.
static void show_number(HWND dlg, int slot, int id, const char* format, double value) {
  ui_show_number(dlg, id, format, value, &s_fields[slot]);
}

// The field's number, checked (told and 0 when refused).
static int take_number(HWND dlg, int slot, int id, double limit, double* out) {
  // Writes the result through out and reports success, so callers can chain several fields with ||
  // and stop at the first one refused.
  return ui_take_shown_number(dlg, id, &s_fields[slot], limit, out);
}

// The shape every dialog here shares: fill the controls when it opens (and make it topmost),
// handle its own controls, store on OK.
struct OptionDialog {
  // Receives the lparam given to ui_run_option_dialog; only the control point dialog uses it.
  void (*init)(HWND dlg, LPARAM lparam);
  int (*command)(HWND dlg, int id, int code);  // 1 when it handled a control; null: none
  int (*ok)(HWND dlg);                         // 0 keeps the dialog open; null: nothing to store
};

// Common dialog procedure. WM_INITDIALOG fills the controls, and WM_COMMAND goes first to the
// dialog's own handler and then to the OK and Cancel arms. Returning TRUE after the init lets
// Windows place the focus.
static INT_PTR run_option_dialog_message(const OptionDialog* d, HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_INITDIALOG) {
    d->init(dlg, lparam);
    ui_make_topmost(dlg);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  // The dialog's own handler sees OK and Cancel too. It must return 0 for them, or end_on_command
  // would never run and the dialog could not be closed.
  if (d->command && d->command(dlg, LOWORD(wparam), HIWORD(wparam))) return TRUE;
  return end_on_command(dlg, wparam, d->ok);
}

// ---- 236 optional block skip ----

static const UiDialogText k_skip_texts[] = {{0, "Optional Block Skip"}, {IDCANCEL, k_cancel_en}};

static void skip_init(HWND dlg, LPARAM) {
  ui_set_english_texts(dlg, k_skip_texts, COUNT(k_skip_texts));
  // The nine boxes need consecutive ids: switch 1 belongs to IDC_SKIP_FIRST, switch 9 to
  // IDC_SKIP_FIRST + 8.
  for (int n = 1; n <= 9; n++) check(dlg, IDC_SKIP_FIRST + n - 1, g_controller.block_skip[n]);
}

// Stores switches 1 to 9 and derives the any flag from the same pass, so the two always agree
// after OK. With only switch 3 ticked, block_skip[3] and the any flag become 1.
static int skip_ok(HWND dlg) {
  // Switch 0 (a plain "/") comes from the controller file and is not counted in the any flag.
  int any = 0;
  for (int n = 1; n <= 9; n++) {
    g_controller.block_skip[n] = (uint8_t)checked(dlg, IDC_SKIP_FIRST + n - 1);
    any |= g_controller.block_skip[n];
  }
  g_controller.block_skip_any = (uint8_t)(any ? 1 : 0);
  return 1;
}

static const OptionDialog k_skip_dialog = {skip_init, nullptr, skip_ok};

INT_PTR CALLBACK ui_block_skip_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  return run_option_dialog_message(&k_skip_dialog, dlg, msg, wparam, lparam);
}

// ---- 217 discoloration region ----

static const UiDialogText k_disc_texts[] = {
    {0, "Discoloration Region in Work"}, {IDC_DISC_MODE, "Discoloration Mode"},
    {IDC_DISC_UPPER_LABEL, "Upper Level"}, {IDC_DISC_LOWER_LABEL, "Lower Level"},
    {IDC_DISC_UPPER_MEASURED, "from Measured Data"}, {IDC_DISC_LOWER_MEASURED, "from Measured Data"},
    {IDCANCEL, k_cancel_en}};

// Greys the two levels and their buttons while the mode is off. It reads the box, not the stored
// band, so it can run on every click before anything is stored.
static void disc_enable(HWND dlg) {
  int on = checked(dlg, IDC_DISC_MODE);
  static const int ids[] = {IDC_DISC_UPPER, IDC_DISC_LOWER, IDC_DISC_UPPER_MEASURED, IDC_DISC_LOWER_MEASURED};
  for (int id : ids) enable(dlg, id, on);
}

static void disc_init(HWND dlg, LPARAM) {
  ui_set_english_texts(dlg, k_disc_texts, COUNT(k_disc_texts));
  check(dlg, IDC_DISC_MODE, g_discoloration_band.on);
  show_number(dlg, 0, IDC_DISC_UPPER, "%9.3f", g_discoloration_band.upper);
  show_number(dlg, 1, IDC_DISC_LOWER, "%9.3f", g_discoloration_band.lower);
  // Must come after the box has been set, since the enabling follows what the box shows.
  disc_enable(dlg);
}

static int disc_ok(HWND dlg) {
  double upper, lower;
  // Both levels are read into locals first, so a refused lower level leaves the whole band as it
  // was. They are checked even while the mode is off and the fields are grey.
  if (!take_number(dlg, 0, IDC_DISC_UPPER, APP_FLOAT_LIMIT, &upper) ||
      !take_number(dlg, 1, IDC_DISC_LOWER, APP_FLOAT_LIMIT, &lower))
    return 0;
  g_discoloration_band.on = checked(dlg, IDC_DISC_MODE);
  // The band holds floats, so the number is narrowed here; hence the float limit when the fields
  // are read.
  g_discoloration_band.upper = (float)upper;
  g_discoloration_band.lower = (float)lower;
  return 1;
}

// Handles the mode box and the two "from Measured Data" buttons. Everything else, OK and Cancel
// included, is passed on by returning 0.
static int disc_command(HWND dlg, int id, int code) {
  if (id == IDC_DISC_MODE) {
    disc_enable(dlg);
    return 1;
  }
  if (id != IDC_DISC_UPPER_MEASURED && id != IDC_DISC_LOWER_MEASURED) return 0;
  // The height of the last traced point of the measure tool.
  ui_set_field_number(dlg, id == IDC_DISC_UPPER_MEASURED ? IDC_DISC_UPPER : IDC_DISC_LOWER, "%9.3f",
                      g_view_measure.traced[2]);
  // Only the field's text was changed; the band itself follows on OK, so Cancel drops the measured
  // height.
  return 1;
}

static const OptionDialog k_disc_dialog = {disc_init, disc_command, disc_ok};

INT_PTR CALLBACK ui_discoloration_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  return run_option_dialog_message(&k_disc_dialog, dlg, msg, wparam, lparam);
}

// ---- 139 pitch ----

static const UiDialogText k_pitch_texts[] = {
    {0, "Setting of Pitch"}, {IDC_PITCH_WORK_LABEL, "Work Pitch(&D) :"},
    {IDC_PITCH_MOVE_LABEL, "Moving Pitch(&T) :"}, {IDC_PITCH_MINIMUM_LABEL, "Minimum Pitch(&E) :"},
    {IDC_PITCH_RATIO_LABEL, "( Rate per Work Pitch(&R) :"}, {IDC_PITCH_POINTS_LABEL, "( Maximum(&N) :"},
    {IDC_PITCH_POINTS_UNDER, "Under ,"}, {IDC_PITCH_AUTO, "Auto Setting(&W)"},
    {IDC_PITCH_AUTO_MOVE, "Auto Setting(&M)"}, {IDCANCEL, k_cancel_en}};

static const char k_provisional[] = "(仮)";
static int g_pitch_dialog_ready;  // the fields are filled: their changes are the user's

// Rewrites the move pitch as ratio times work pitch while its automatic setting is ticked. A ratio
// of 0.5 and a work pitch of 0.25 put 0.125 in the field. It works from the texts on screen, so it
// follows edits that are not stored yet.
static void pitch_recompute_move(HWND dlg) {
  if (!checked(dlg, IDC_PITCH_AUTO_MOVE)) return;
  double move = ui_get_field_number(dlg, IDC_PITCH_RATIO) * ui_get_field_number(dlg, IDC_PITCH_WORK);
  ui_set_field_number(dlg, IDC_PITCH_MOVE, "%5.3f", move);
}

// Each switch decides which side the user may edit: the automatic work pitch opens the point limit
// and the minimum pitch in place of the pitch itself, the automatic move pitch opens the ratio in
// place of the move pitch.
static void pitch_enable(HWND dlg) {
  int auto_pitch = checked(dlg, IDC_PITCH_AUTO), auto_move = checked(dlg, IDC_PITCH_AUTO_MOVE);
  enable(dlg, IDC_PITCH_WORK, !auto_pitch);
  enable(dlg, IDC_PITCH_POINTS, auto_pitch);
  enable(dlg, IDC_PITCH_MINIMUM, auto_pitch);
  enable(dlg, IDC_PITCH_MOVE, !auto_move);
  enable(dlg, IDC_PITCH_RATIO, auto_move);
  // The provisional marks: the pitch follows the block while the automatic pitch is on, the
  // move pitch follows it when both switches are on. Only the Japanese texts carry them.
  if (g_english_ui) return;
  // An empty text clears a mark left from before. With the automatic pitch on and the automatic
  // move pitch off, only the work pitch is marked.
  SetDlgItemTextA(dlg, IDC_PITCH_WORK_PROVISIONAL, auto_pitch ? k_provisional : "");
  SetDlgItemTextA(dlg, IDC_PITCH_MOVE_PROVISIONAL, auto_pitch && auto_move ? k_provisional : "");
}

static void pitch_init(HWND dlg, LPARAM) {
  // Setting an edit field's text sends EN_CHANGE immediately. While this is 0, pitch_command
  // ignores those messages, so the stored move pitch cannot be replaced by a product of
  // half-filled fields.
  g_pitch_dialog_ready = 0;
  ui_set_english_texts(dlg, k_pitch_texts, COUNT(k_pitch_texts));
  show_number(dlg, 0, IDC_PITCH_WORK, "%5.3f", g_work.requested_pitch);
  show_number(dlg, 1, IDC_PITCH_MOVE, "%5.3f", g_work.move_pitch);
  show_number(dlg, 2, IDC_PITCH_MINIMUM, "%5.3f", g_work.minimum_pitch);
  show_number(dlg, 3, IDC_PITCH_RATIO, "%5.3f", g_work.move_pitch_ratio);
  show_number(dlg, 4, IDC_PITCH_POINTS, "%10.0f", (double)g_work.auto_cell_limit);
  // CheckDlgButton sends no click message, so setting the boxes here does not run the arms of
  // pitch_command that store them.
  check(dlg, IDC_PITCH_AUTO, g_work.auto_pitch);
  check(dlg, IDC_PITCH_AUTO_MOVE, g_work.auto_move_pitch);
  // Needs both boxes in their final state, so it follows them.
  pitch_enable(dlg);
  g_pitch_dialog_ready = 1;
}

static int pitch_ok(HWND dlg) {
  double pitch, move, minimum, ratio, points;
  // All five fields are read and checked before the first is stored, including those that are grey
  // at the moment.
  if (!take_number(dlg, 0, IDC_PITCH_WORK, APP_LENGTH_LIMIT, &pitch) ||
      !take_number(dlg, 1, IDC_PITCH_MOVE, APP_LENGTH_LIMIT, &move) ||
      !take_number(dlg, 2, IDC_PITCH_MINIMUM, APP_LENGTH_LIMIT, &minimum) ||
      !take_number(dlg, 3, IDC_PITCH_RATIO, APP_LENGTH_LIMIT, &ratio) ||
      !take_number(dlg, 4, IDC_PITCH_POINTS, (double)INT32_MAX, &points))
    return 0;  // nothing is stored
  // The cast drops the fraction: 2500.7 becomes 2500. The INT32_MAX limit used in reading the
  // field keeps the number within what the type can hold.
  g_work.auto_cell_limit = (int32_t)points;  // its whole part
  g_work.requested_pitch = pitch;
  g_work.minimum_pitch = minimum;
  g_work.move_pitch = move;
  // Written as a negated comparison so that a value that is not a number is refused as well. A
  // move pitch of exactly 0 is accepted; a work pitch of 0 is not.
  if (!(g_work.requested_pitch > 0.0) || g_work.move_pitch < 0.0) {
    if (g_english_ui) app_message_box(dlg, "The pitch is 0.0 or less.", "Warning", APP_BOX_OK);
    else app_message_box(dlg, "ピッチが0.0以下になっています。", "警告", APP_BOX_OK);
    return 0;  // the dialog stays open; what was stored stays stored
  }
  g_work.move_pitch_ratio = ratio;
  return 1;
}

static int pitch_command(HWND dlg, int id, int code) {
  switch (id) {
    case IDC_PITCH_AUTO:  // stored at once: Cancel keeps it
      g_work.auto_pitch = checked(dlg, IDC_PITCH_AUTO);
      pitch_enable(dlg);
      return 1;
    case IDC_PITCH_AUTO_MOVE:
      // Stored at once like the automatic pitch above, so Cancel does not take it back.
      g_work.auto_move_pitch = checked(dlg, IDC_PITCH_AUTO_MOVE);
      pitch_enable(dlg);
      // Ticking the box replaces the move pitch at once; after unticking, the last computed number
      // stays in the field for the user to edit.
      pitch_recompute_move(dlg);
      return 1;
    case IDC_PITCH_WORK:
    case IDC_PITCH_RATIO:
      // Both factors of the product lead here. The move field is not among these cases, so writing
      // the result into it cannot start another round.
      if (code == EN_CHANGE && g_pitch_dialog_ready) pitch_recompute_move(dlg);
      return 1;
  }
  return 0;
}

static const OptionDialog k_pitch_dialog = {pitch_init, pitch_command, pitch_ok};

INT_PTR CALLBACK ui_pitch_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  return run_option_dialog_message(&k_pitch_dialog, dlg, msg, wparam, lparam);
}

// ---- 227 optimised NC output ----

static const UiDialogText k_opt_texts[] = {
    {0, "Optimize NC-Data"}, {IDC_OPT_CUT_GROUP, "Cut Path"}, {IDC_OPT_CUT_KEEP, "Not Change"},
    {IDC_OPT_CUT_FEED, "Optimize F"}, {IDC_OPT_CUT_ESCAPE, "Escape(Special usage)"},
    {IDC_OPT_AIR_GROUP, "Aircut Path"}, {IDC_OPT_AIR_KEEP, "Not Change"}, {IDC_OPT_AIR_ESCAPE, "Escape"},
    {IDC_OPT_AIR_MAX_OPT, "Max Optimize F"}, {IDC_OPT_AIR_MACHINE, "Max Machine F"},
    {IDC_OPT_DATA_GROUP, "Cut-Data"}, {IDC_OPT_DATA_NO, "No"}, {IDC_OPT_DATA_TEXT, "Output"},
    {IDC_OPT_DATA_TEXT_OPEN, "Output+Open"}, {IDC_OPT_DATA_BINARY, "Binary File"},
    {IDC_OPT_DATA_BINARY_OPEN, "Binary+Open"}, {IDC_OPT_NC_GROUP, "Optimized NC-Data"}, {IDC_OPT_NC_NO, "No"},
    {IDC_OPT_NC_OUTPUT, "Output"}, {IDC_OPT_NC_OUTPUT_OPEN, "Output+Open"}, {IDC_OPT_DATA_AUTO, "Auto Naming"},
    {IDC_OPT_NC_AUTO, "Auto Naming"}, {IDC_OPT_ESCAPE_LABEL, "Escape-H"}, {IDOK, "GO(&G)"},
    {IDCANCEL, k_cancel_en}};

// Radio buttons of each mode, by mode value.
static const int k_cut_radios[] = {IDC_OPT_CUT_KEEP, IDC_OPT_CUT_FEED, IDC_OPT_CUT_ESCAPE};
// A button's position is the number stored in opt_aircut, so IDC_OPT_AIR_MAX_OPT is mode 2.
// Reordering the entries would change what settings already stored mean.
static const int k_air_radios[] = {IDC_OPT_AIR_KEEP, IDC_OPT_AIR_ESCAPE, IDC_OPT_AIR_MAX_OPT, IDC_OPT_AIR_MACHINE};
// The binary kinds must stay last: opt_names takes every value from 3 up as binary.
static const int k_data_radios[] = {IDC_OPT_DATA_NO, IDC_OPT_DATA_TEXT, IDC_OPT_DATA_TEXT_OPEN, IDC_OPT_DATA_BINARY,
                                    IDC_OPT_DATA_BINARY_OPEN};
// Entry 0 must stay the "No" button, because opt_init treats a stored 0 as output off.
static const int k_nc_radios[] = {IDC_OPT_NC_NO, IDC_OPT_NC_OUTPUT, IDC_OPT_NC_OUTPUT_OPEN};

// Turns a group of buttons back into its mode value, the index of the first one checked. If none
// is checked the result is 0, the group's first choice.
static int radio_value(HWND dlg, const int* ids, int count) {
  for (int i = 0; i < count; i++)
    if (checked(dlg, ids[i])) return i;
  return 0;
}

// A value outside the group falls back to 0, so a stray number still selects a button: 7 in the
// cut group, which has three, selects "Not Change". Every button is set explicitly, which clears
// the earlier choice.
static void set_radio(HWND dlg, const int* ids, int count, int value) {
  if (value < 0 || value >= count) value = 0;
  for (int i = 0; i < count; i++) check(dlg, ids[i], i == value);
}

// The output file name as the run will make it: fixed, or the NC file's title with its first
// extension replaced by the suffix.
static void output_name(char* out, int size, int automatic, const char* fixed, const char* suffix) {
  // Without an NC file there is no title to build from, so the fixed name is used even when
  // automatic naming is on.
  if (!automatic || !g_nc_path[0]) {
    lstrcpynA(out, fixed, size);
    return;
  }
  const char* title = g_nc_path;
  // Leaves title just behind the last separator. Stepping with CharNextA matters for Japanese
  // paths: the second byte of a double-byte character can equal the backslash and must not be
  // taken for a separator.
  for (const char* p = g_nc_path; *p; p = CharNextA(p))
    if (*p == '\\' || *p == '/' || *p == ':') title = p + 1;
  char name[72];
  // Takes at most 64 bytes of the title plus the terminator, which fits the buffer.
  lstrcpynA(name, title, 65);
  // Cuts at the first dot, not the last: the title PART.A.NC with the suffix TXT gives PART.TXT. A
  // title without a dot is kept whole.
  char* dot = strchr(name, '.');
  if (dot) *dot = 0;
  snprintf(out, (size_t)size, "%s.%s", name, suffix);
}

// Shows the names that the current choices lead to. It reads the buttons and boxes, not the
// settings, so the display follows each click before OK stores anything.
static void opt_names(HWND dlg) {
  char name[96];
  int kind = radio_value(dlg, k_data_radios, COUNT(k_data_radios));
  // Kinds 3 and 4 are the two binary choices, with and without opening the file; they switch both
  // the fixed name and the suffix.
  int binary = kind >= 3;
  output_name(name, sizeof name, checked(dlg, IDC_OPT_DATA_AUTO), binary ? "CUTDATA.BIN" : "CUTDATA.TXT",
              binary ? g_settings.cut_data_suffix_bin : g_settings.cut_data_suffix_txt);
  SetDlgItemTextA(dlg, IDC_OPT_DATA_NAME, name);
  output_name(name, sizeof name, checked(dlg, IDC_OPT_NC_AUTO), "OPTNC.NC", g_settings.opt_nc_suffix);
  SetDlgItemTextA(dlg, IDC_OPT_NC_NAME, name);
}

// At least one output stays on: each "No" is disabled while the other output is off, and an
// output that is off disables what only it uses.
static void opt_enable(HWND dlg) {
  // An output counts as on when its "No" button is not checked, whichever of the other choices is
  // selected.
  int data_on = !checked(dlg, IDC_OPT_DATA_NO), nc_on = !checked(dlg, IDC_OPT_NC_NO);
  enable(dlg, IDC_OPT_NC_NO, data_on);
  enable(dlg, IDC_OPT_DATA_NO, nc_on);
  static const int nc_only[] = {IDC_OPT_ESCAPE_HEIGHT, IDC_OPT_ESCAPE_LABEL, IDC_OPT_NC_NAME, IDC_OPT_NC_AUTO};
  for (int id : nc_only) enable(dlg, id, nc_on);
  for (int id : k_cut_radios) enable(dlg, id, nc_on);
  for (int id : k_air_radios) enable(dlg, id, nc_on);
}

// Fills the controls from the settings, then derives the rest from them: opt_enable and opt_names
// read the buttons, so they must run last.
static void opt_init(HWND dlg, LPARAM) {
  ui_set_english_texts(dlg, k_opt_texts, COUNT(k_opt_texts));
  set_radio(dlg, k_cut_radios, COUNT(k_cut_radios), g_settings.opt_cut);
  set_radio(dlg, k_air_radios, COUNT(k_air_radios), g_settings.opt_aircut);
  set_radio(dlg, k_data_radios, COUNT(k_data_radios), g_settings.cut_data);
  set_radio(dlg, k_nc_radios, COUNT(k_nc_radios), g_settings.opt_nc);
  // Both off (from the settings file) would run for nothing: the optimised NC output comes on.
  if (g_settings.cut_data == 0 && g_settings.opt_nc == 0) set_radio(dlg, k_nc_radios, COUNT(k_nc_radios), 1);
  // The name modes are stored as 0 or 1 by opt_ok, so they serve directly as the state of the
  // boxes.
  check(dlg, IDC_OPT_DATA_AUTO, g_settings.cut_data_name_mode);
  check(dlg, IDC_OPT_NC_AUTO, g_settings.opt_nc_name_mode);
  show_number(dlg, 0, IDC_OPT_ESCAPE_HEIGHT, "%8.3f", g_settings.escape_height);
  opt_enable(dlg);
  opt_names(dlg);
}

static int opt_ok(HWND dlg) {
  double escape;
  // The escape height comes first because it is the one entry that can be refused; nothing has
  // been stored when the dialog stays open. It is checked even when the NC output is off and the
  // field is grey.
  if (!take_number(dlg, 0, IDC_OPT_ESCAPE_HEIGHT, APP_FLOAT_LIMIT, &escape)) return 0;
  g_settings.opt_cut = radio_value(dlg, k_cut_radios, COUNT(k_cut_radios));
  g_settings.opt_aircut = radio_value(dlg, k_air_radios, COUNT(k_air_radios));
  g_settings.cut_data = radio_value(dlg, k_data_radios, COUNT(k_data_radios));
  g_settings.opt_nc = radio_value(dlg, k_nc_radios, COUNT(k_nc_radios));
  g_settings.cut_data_name_mode = checked(dlg, IDC_OPT_DATA_AUTO);
  g_settings.opt_nc_name_mode = checked(dlg, IDC_OPT_NC_AUTO);
  g_settings.escape_height = (float)escape;
  // Hands the subsystems their copies of the new settings before the dialog closes, so the caller
  // can go on to work with them.
  app_apply_settings();
  return 1;
}

// Any radio or naming box: the enabling rules and the file names again.
static int opt_command(HWND dlg, int id, int code) {
  // OK and Cancel must pass through to the shared arms. Every other control message, a change in
  // the escape height included, merely refreshes the display, which does no harm when repeated.
  if (id == IDOK || id == IDCANCEL) return 0;
  opt_enable(dlg);
  opt_names(dlg);
  return 1;
}

static const OptionDialog k_opt_dialog = {opt_init, opt_command, opt_ok};

INT_PTR CALLBACK ui_nc_optimize_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  return run_option_dialog_message(&k_opt_dialog, dlg, msg, wparam, lparam);
}

// Returns 1 only after OK, when the choices are already in g_settings. Cancel and a dialog that
// could not be opened both give 0.
int ui_ask_nc_optimize(HWND owner) {
  return ui_run_option_dialog(owner, IDD_NC_OPTIMIZE, ui_nc_optimize_dialog_proc, 0) == 1;
}

// ---- 155 control point ----

static const UiDialogText k_point_texts[] = {{0, "Control Point"}, {IDCANCEL, k_cancel_en}};
// The position in the table is the axis index, shared by the labels, the number slots and the
// point array.
static const int k_point_fields[3] = {IDC_POINT_X, IDC_POINT_Y, IDC_POINT_Z};

// lparam points to three doubles owned by the caller. The pointer is kept in the dialog's user
// slot for point_ok, so the array must outlive the dialog; a local array will do because the
// dialog is modal.
static void point_init(HWND dlg, LPARAM lparam) {
  SetWindowLongPtrA(dlg, DWLP_USER, lparam);
  const double* point = (const double*)lparam;
  ui_set_english_texts(dlg, k_point_texts, COUNT(k_point_texts));
  static const int labels[3] = {IDC_POINT_X_LABEL, IDC_POINT_Y_LABEL, IDC_POINT_Z_LABEL};
  for (int a = 0; a < 3; a++) {
    char label[8];
    // An axis without a letter in the controller falls back to X, Y or Z by index: for axis 1, 'X'
    // + 1 gives 'Y'.
    char letter = g_controller.axis_letters[a] ? g_controller.axis_letters[a] : (char)('X' + a);
    snprintf(label, sizeof label, "%c :", letter);
    SetDlgItemTextA(dlg, labels[a], label);
    show_number(dlg, a, k_point_fields[a], "%9.3f", point[a]);
  }
  app_apply_dialog_theme(dlg);
}

static int point_ok(HWND dlg) {
  double* point = (double*)GetWindowLongPtrA(dlg, DWLP_USER);
  double v[3];
  // The coordinates are collected in a local array and copied together, so a refused Z cannot
  // leave the caller's point with a new X and Y.
  for (int a = 0; a < 3; a++)
    if (!take_number(dlg, a, k_point_fields[a], APP_LENGTH_LIMIT, &v[a])) return 0;
  memcpy(point, v, sizeof v);
  return 1;
}

static const OptionDialog k_point_dialog = {point_init, nullptr, point_ok};

INT_PTR CALLBACK ui_control_point_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  return run_option_dialog_message(&k_point_dialog, dlg, msg, wparam, lparam);
}

// ---- 127 resize adjust ----

static const UiDialogText k_resize_texts[] = {{0, "Resize Work by Resizing Window"},
                                              {IDC_RESIZE_GROUP, "Auto Resize Work"},
                                              {IDC_RESIZE_NO, "No(&N)"},
                                              {IDC_RESIZE_YES, "Yes(&Y)"},
                                              {IDCANCEL, k_cancel_en}};

static int resize_ok(HWND dlg) {
  // The Yes button alone decides; the No button is its opposite and is not read.
  g_settings.update = checked(dlg, IDC_RESIZE_YES);
  return 1;
}

static void resize_init(HWND dlg, LPARAM) {
  ui_set_english_texts(dlg, k_resize_texts, COUNT(k_resize_texts));
  // Exactly one of the two buttons is set, whatever nonzero value the setting holds.
  check(dlg, IDC_RESIZE_NO, !g_settings.update);
  check(dlg, IDC_RESIZE_YES, g_settings.update);
}

static const OptionDialog k_resize_dialog = {resize_init, nullptr, resize_ok};

INT_PTR CALLBACK ui_resize_adjust_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  return run_option_dialog_message(&k_resize_dialog, dlg, msg, wparam, lparam);
}

// ---- 162 expand rate ----

static const UiDialogText k_zoom_texts[] = {
    {0, "Expand Rate"}, {IDC_ZOOM_RATE_LABEL, "Expand Rate :"}, {IDCANCEL, k_cancel_en}};

static int zoom_ok(HWND dlg) {
  // W multiplies the scale by the rate and S divides by it: a rate of 1 or less would leave the
  // view unchanged, reverse the keys or divide by zero.
  double rate;
  if (!take_number(dlg, 0, IDC_ZOOM_RATE, APP_LENGTH_LIMIT, &rate)) return 0;
  // The negated comparison also refuses a value that is not a number. A rate of 1.0 is refused,
  // 1.01 is accepted.
  if (!(rate > 1.0)) {
    if (g_english_ui) app_message_box(dlg, "The expand rate must be above 1.0.", "Warning", APP_BOX_OK);
    else app_message_box(dlg, "拡大／縮小率は1.0より大きくしてください。", "警告", APP_BOX_OK);
    return 0;
  }
  g_settings.expand_rate = rate;
  return 1;
}

static void zoom_init(HWND dlg, LPARAM) {
  ui_set_english_texts(dlg, k_zoom_texts, COUNT(k_zoom_texts));
  // Two decimals are shown, but an untouched field keeps the exact value: 1.256 appears as 1.26
  // and is still 1.256 after OK.
  show_number(dlg, 0, IDC_ZOOM_RATE, "%4.2f", g_settings.expand_rate);
}

static const OptionDialog k_zoom_dialog = {zoom_init, nullptr, zoom_ok};

INT_PTR CALLBACK ui_zoom_rate_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  return run_option_dialog_message(&k_zoom_dialog, dlg, msg, wparam, lparam);
}

// ---- 137 hand-tool parameters ----

static const UiDialogText k_hand_texts[] = {
    {0, "Tool Parameter"},
    {IDC_HAND_LABEL_FIRST + 0, "Welding Height(&Y):"}, {IDC_HAND_LABEL_FIRST + 1, "Welding Depth(&U):"},
    {IDC_HAND_LABEL_FIRST + 2, "Grinder Depth(&G):"}, {IDC_HAND_LABEL_FIRST + 3, "Grinder Width(&I):"},
    {IDC_HAND_LABEL_FIRST + 4, "Sander Depth(&F):"}, {IDC_HAND_LABEL_FIRST + 5, "Sander Width(&E):"},
    {IDC_HAND_LABEL_FIRST + 6, "Brush Width(&K):"}, {IDC_HAND_LABEL_FIRST + 7, "Hera Width(&R):"},
    {IDCANCEL, k_cancel_en}};

// The eight values in the order of the fields.
static float* hand_value(int i) {
  // Returns a pointer into g_settings, so writing through it changes the setting directly. Index i
  // is also the offset of the field's control id, so the order here and the order of the ids must
  // match. i must be 0 to 7; it is not checked.
  HandToolParams* h = &g_settings.hand_tool;
  float* values[8] = {&h->welding_height, &h->welding_width, &h->grinder_depth, &h->grinder_width,
                      &h->paper_depth,    &h->paper_width,   &h->brush_width,   &h->hera_width};
  return values[i];
}

static int hand_ok(HWND dlg) {
  double v[8];
  // Two passes keep the eight values together: all are read and checked first, and a refusal
  // returns before any setting is touched.
  for (int i = 0; i < 8; i++)
    if (!take_number(dlg, i, IDC_HAND_FIRST + i, APP_FLOAT_LIMIT, &v[i])) return 0;
  for (int i = 0; i < 8; i++) *hand_value(i) = (float)v[i];
  return 1;
}

static void hand_init(HWND dlg, LPARAM) {
  ui_set_english_texts(dlg, k_hand_texts, COUNT(k_hand_texts));
  for (int i = 0; i < 8; i++) show_number(dlg, i, IDC_HAND_FIRST + i, "%4.2f", *hand_value(i));
}

static const OptionDialog k_hand_dialog = {hand_init, nullptr, hand_ok};

INT_PTR CALLBACK ui_hand_tool_params_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  return run_option_dialog_message(&k_hand_dialog, dlg, msg, wparam, lparam);
}

// ---- 207 start-up state ----

static const UiDialogText k_init_texts[] = {
    {0, "Initial Condition"}, {IDC_INIT_WINDOW_GROUP, "Window"}, {IDC_INIT_COLOR_GROUP, "Save Color"},
    {IDC_INIT_PLACEMENT, "Position and Size"}, {IDC_INIT_PANEL, "Command Menu"},
    {IDC_INIT_TOOL_DIALOG, "Tool Dialog"}, {IDC_INIT_WORK_COLOR, "Work Color"},
    {IDC_INIT_TOOL_COLOR, "Tool Color"}, {IDC_INIT_LINE_COLOR, "Line Color"},
    {IDC_INIT_BACKGROUND, "Background"}, {IDCANCEL, k_cancel_en}};

// Pairs a check box with a member of SaveSettings, so init_ok and init_init can loop over one
// table. A further switch needs just another row there, and s_init_shown grows with it.
struct InitSwitch {
  int id;
  int SaveSettings::*value;
};
static const InitSwitch k_init_switches[] = {
    {IDC_INIT_PLACEMENT, &SaveSettings::display},       {IDC_INIT_PANEL, &SaveSettings::view_p},
    {IDC_INIT_TOOL_DIALOG, &SaveSettings::view_t},      {IDC_INIT_WORK_COLOR, &SaveSettings::work_color},
    {IDC_INIT_TOOL_COLOR, &SaveSettings::tool_color},   {IDC_INIT_LINE_COLOR, &SaveSettings::line_color},
    {IDC_INIT_BACKGROUND, &SaveSettings::background},
};

// The boxes as the dialog opened them. A switch may hold more than on and off (WORK COLOR=2):
// it keeps its value unless its box now shows otherwise than it did.
static int s_init_shown[COUNT(k_init_switches)];

static int init_ok(HWND dlg) {
  for (int i = 0; i < COUNT(k_init_switches); i++) {
    const InitSwitch& s = k_init_switches[i];
    int on = checked(dlg, s.id);
    // With WORK COLOR=2 the box opened ticked. Left ticked, the setting stays 2; unticked, it
    // becomes 0. Once it is 0, ticking the box in a later dialog stores 1, not 2.
    if (on != s_init_shown[i]) g_settings.save.*s.value = on;
  }
  return 1;
}

static void init_init(HWND dlg, LPARAM) {
  ui_set_english_texts(dlg, k_init_texts, COUNT(k_init_texts));
  for (int i = 0; i < COUNT(k_init_switches); i++) {
    const InitSwitch& s = k_init_switches[i];
    // Any nonzero value is reduced to 1 so that it can be compared with the 0 or 1 that checked
    // returns on OK.
    s_init_shown[i] = g_settings.save.*s.value != 0;
    check(dlg, s.id, s_init_shown[i]);
  }
}

static const OptionDialog k_init_dialog = {init_init, nullptr, init_ok};

INT_PTR CALLBACK ui_initial_condition_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  return run_option_dialog_message(&k_init_dialog, dlg, msg, wparam, lparam);
}

// ---- the commands ----

void ui_cmd_block_skip(HWND wnd, int id, LPARAM lparam) {
  // The result is not needed: skip_ok has already stored the switches, and Cancel changes nothing.
  ui_run_option_dialog(wnd, IDD_BLOCK_SKIP, ui_block_skip_dialog_proc, 0);
}

void ui_cmd_discoloration(HWND wnd, int id, LPARAM lparam) {
  // The colouring is drawn again only after OK. The geometry stays the same, so the redraw below
  // does not project again.
  if (ui_run_option_dialog(wnd, IDD_DISCOLORATION, ui_discoloration_dialog_proc, 0) != 1) return;
  // A band whose upper level lies below its lower one colours nothing: no redraw for it.
  if (g_discoloration_band.upper < g_discoloration_band.lower) return;
  ui_view_redraw(wnd, 0);
}

// The pitch pane raised, with the pitch the grid has now.
static void draw_pitch_pane(HWND wnd) {
  char text[64];
  // Shows g_work.pitch, the one in use, not the requested one; the two can differ while a block
  // exists.
  snprintf(text, sizeof text, g_english_ui ? "\tPitch:%5.3f\t" : "\t精度:%5.3f\t", g_work.pitch);
  ui_draw_panel_button(wnd, 65, 333, 135, 348, PANE_RAISED, text);
}

void ui_cmd_pitch(HWND wnd, int id, LPARAM lparam) {
  // Even after Cancel the pane is drawn, so that it ends up raised again.
  if (ui_run_option_dialog(wnd, IDD_PITCH, ui_pitch_dialog_proc, 0) != 1) {
    draw_pitch_pane(wnd);
    return;
  }
  if (ui_work_exists()) {
    // The grid keeps its pitch: a new one needs a new block.
    if (g_work.requested_pitch != g_work.pitch) {
      // A message is enough here: the requested pitch is already stored and waits for the next
      // block definition.
      if (g_english_ui) app_message_box(wnd, "Work pitch is reflected, When redefining work.", "PALDEX2000", APP_BOX_OK);
      else app_message_box(wnd, "被切削材の精度は、再定義時に反映されます。", "PALDEX2000", APP_BOX_OK);
    }
  } else {
    // Without a block the new pitch takes effect at once. The cell area is derived from it and has
    // to be updated with it: a pitch of 0.5 gives 0.25.
    g_work.pitch = g_work.requested_pitch;
    g_work.cell_area = g_work.pitch * g_work.pitch;
    (void)app_activate_tool_for_pitch();  // refused only for an empty current slot: nothing to widen
  }
  draw_pitch_pane(wnd);
}

// The dialog edits where the tool stands now; the start-up setting stays as it is.
void ui_cmd_control_point(HWND wnd, int id, LPARAM lparam) {
  double point[3];
  // The dialog edits this copy, so the interpreter's position stays untouched until OK.
  memcpy(point, g_nc_modal.current_position, sizeof point);
  if (ui_run_option_dialog(wnd, IDD_CONTROL_POINT, ui_control_point_dialog_proc, (LPARAM)point) == 1) {
    HCURSOR old = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
    // The position is set through the interpreter's own function instead of by writing to
    // g_nc_modal here.
    nc_set_tool_position(point);
    if (view_begin_draw(wnd)) {
      view_show_position_panes(1);
      view_end_draw(wnd);
    }
    // Opens its own drawing, so it comes after the position panes have ended theirs.
    ui_copy_back_buffer(wnd);
    SetCursor(old);
  }
  // Reached after OK and after Cancel alike, so the button is raised again in both cases.
  ui_draw_panel_button(wnd, 5, 22, 135, 37, PANE_RAISED, g_english_ui ? "\tControl Point" : "\t制御点座標値");
}

void ui_cmd_resize_adjust(HWND wnd, int id, LPARAM lparam) {
  // resize_ok stores the choice itself, so nothing is left to do with the result.
  ui_run_option_dialog(wnd, IDD_RESIZE_ADJUST, ui_resize_adjust_dialog_proc, 0);
}

void ui_cmd_zoom_rate(HWND wnd, int id, LPARAM lparam) {
  // No redraw is needed: the rate applies to later zoom steps and does not alter the present
  // scale.
  ui_run_option_dialog(wnd, IDD_ZOOM_RATE, ui_zoom_rate_dialog_proc, 0);
}

void ui_cmd_hand_tool_params(HWND wnd, int id, LPARAM lparam) {
  // The values are written to g_settings.hand_tool by hand_ok, all eight or none.
  ui_run_option_dialog(wnd, IDD_HAND_TOOL_PARAMS, ui_hand_tool_params_dialog_proc, 0);
}

void ui_cmd_startup_state(HWND wnd, int id, LPARAM lparam) {
  // Changes only which items are marked for saving; the window and the colours on screen stay as
  // they are.
  ui_run_option_dialog(wnd, IDD_INITIAL_CONDITION, ui_initial_condition_dialog_proc, 0);
}
