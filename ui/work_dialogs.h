// work_dialogs.h - the modal dialogs of the work edit commands: rotate/mirror (223), move (224),
// offset (201), XYZ cut (216), removed volume (220), strip pen (219), emphasis (272), difference
// paint (271), merge (273) and thinning (274).
//
// Each dialog edits the parameters its command uses (the work model's records g_rotate_choice,
// g_move, g_offset, g_xyz_cut, g_difference, g_thin, and the command parameters below); OK
// stores and returns 1, Cancel returns 0 and stores nothing, except the controls that store at
// once (the move mode of 224, the check boxes of 201, the Z fields and check boxes of 216). All
// are topmost; English texts replace the Japanese ones when the message file is present.
//
//   dialogs   ui_rotate_mirror_dialog ... ui_thin_dialog (owner; 1 OK, 0 Cancel)
//   controls  ui_checked, ui_check, ui_enable, ui_checked_radio, ui_check_radio
//   rules     ui_snap_cut_limit, ui_thin_prediction, ui_format_volume
#pragma once
#include <windows.h>

#include <cstdint>

// Parameters of the commands that only the dialogs and commands use.
extern int g_strip_pen;          // 1-7, 8 all pens; 0 after the dialog opened
extern int g_emphasis_pen;       // 1-7, 99 paint mark
extern double g_emphasis_width;  // 3.0 at start
extern int g_merge_mode;         // +1 higher, -1 lower
// The XY limits of the XYZ cut and whether each is in use: X max, Y max, X min, Y min.
extern int g_cut_limit_used[4];

int ui_rotate_mirror_dialog(HWND owner);
int ui_move_work_dialog(HWND owner);
int ui_offset_work_dialog(HWND owner);
int ui_xyz_cut_dialog(HWND owner);
int ui_removed_volume_dialog(HWND owner);
int ui_strip_pen_dialog(HWND owner);
int ui_emphasis_dialog(HWND owner);
int ui_difference_paint_dialog(HWND owner);
int ui_merge_dialog(HWND owner);
int ui_thin_dialog(HWND owner);

// Registers the common controls the dialogs use (up-down controls); once, before any dialog.
void ui_init_work_dialog_controls(void);

// Check boxes and radio groups of the work dialogs (and of the block and load dialogs): a box's
// state, a control enabled or not, the index of the checked radio of ids (-1 when none).
int ui_checked(HWND dlg, int id);
void ui_check(HWND dlg, int id, int on);
void ui_enable(HWND dlg, int id, int on);
int ui_checked_radio(HWND dlg, const int* ids, int count);
void ui_check_radio(HWND dlg, const int* ids, int count, int index);

// "It cannot enlarge." / "大きくすることは出来ません", caption "PALDEX2000", topmost.
void ui_show_cannot_enlarge(HWND owner);

// XYZ-cut limits. which: 0 X max, 1 Y max, 2 X min, 3 Y min. A max limit stays within the
// work's max and at least one pitch above its min limit, a min limit within the origin and one
// pitch below its max limit; otherwise it snaps to the nearest node from the origin.
enum { CUT_XMAX = 0, CUT_YMAX = 1, CUT_XMIN = 2, CUT_YMIN = 3 };
double ui_snap_cut_limit(int which, double value, const double limits[4], double origin,
                         double max, double pitch);

// The thinning dialog's prediction of the file sizes (64 bits: a large grid never wraps).
struct ThinPrediction {
  int64_t cells_x, cells_y, levels_z;
  int64_t dmf_bytes, dme_bytes;
};
void ui_thin_prediction(int32_t nx, int32_t ny, double top, double bottom, int n, int add_x,
                        int add_y, int save_level, ThinPrediction* out);
// "%d" of v with thousands separators into text (32 bytes).
void ui_format_count(int64_t v, char* text);
// The removed volume for dialog 220 (cubic mm; m3 1: shown in cubic metres), or that no
// comparison exists; text holds UI_VOLUME_TEXT_SIZE bytes.
enum { UI_VOLUME_TEXT_SIZE = 48 };
void ui_format_volume(double cubic_mm, int m3, int english, char* text);
