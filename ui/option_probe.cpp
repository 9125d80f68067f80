// option_probe.cpp - the option dialogs' part of the test bench's probe: every setting the
// option, colour and panel dialogs edit, the view's GDI object figures, the panels, and the keys
// the main window received with the suppress-next-pick switch as it stood then.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "definitions/controller.h"
#include "nc/interpreter.h"
#include "shell/color_table.h"
#include "shell/settings.h"
#include "ui/color_settings.h"
#include "ui/command_panel.h"
#include "ui/ui_state.h"
#include "ui/window_probe.h"
#include "view/gdi_objects_gui.h"
#include "view/view_pick.h"
#include "view/view_state.h"
#include "work/work_model.h"

// Keeps a small key log and one dialog timing while the program runs, and writes them out with the
// current settings as lines of name, tab and value. The key and timing calls only update static
// state; nothing reaches a file until ui_probe_write_options, which writes the settings first and
// then the window figures. The writers read the shared globals directly, so the output shows the
// state at the moment of the call.
enum { KEY_LOG_SIZE = 64 };
static char g_key_log[KEY_LOG_SIZE * 8];

// Appends key code, colon and switch, with a comma before all but the first entry: key 13 with the
// switch at 0, then 27 with 1, gives "13:0,27:1". The guard wants more than 8 bytes free, enough
// for a comma, a three-digit code, the colon, one digit and the terminator, so an entry is dropped
// whole rather than cut.
void ui_probe_note_key(int vk) {
  size_t n = strlen(g_key_log);
  if (n + 8 >= sizeof g_key_log) return;  // the log only serves a test's few keys
  snprintf(g_key_log + n, sizeof g_key_log - n, "%s%d:%d", n ? "," : "", vk, g_view_pick.suppress_next);
}

// The opening time of the last modal dialog: from its command to the first moment its modal
// loop had nothing to do (shown, painted, waiting for the user).
static LONGLONG g_dialog_start;
// Stays at -1 until a dialog has been timed, which tells "not measured" from a very short time.
static double g_dialog_open_ms = -1.0;

void ui_probe_dialog_opening(void) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  g_dialog_start = now.QuadPart;
}

// Takes the first idle call after ui_probe_dialog_opening. Clearing the start makes later calls
// return at once, so the time the user spends in the dialog is not counted.
void ui_probe_dialog_idle(void) {
  if (!g_dialog_start) return;
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  // Ticks times 1000 over ticks per second: 250000 ticks at 10000000 a second give 25 ms.
  g_dialog_open_ms = (double)(now.QuadPart - g_dialog_start) * 1000.0 / (double)frequency.QuadPart;
  g_dialog_start = 0;
}

static void write_settings(FILE* f) {
  for (int n = 0; n <= 9; n++) fprintf(f, "skip%d\t%d\n", n, g_controller.block_skip[n]);
  fprintf(f, "skip_any\t%d\n", g_controller.block_skip_any);
  fprintf(f, "disc_on\t%d\ndisc_upper\t%.9g\ndisc_lower\t%.9g\n", g_discoloration_band.on, g_discoloration_band.upper,
          g_discoloration_band.lower);
  const WorkModel& w = g_work;
  fprintf(f, "requested_pitch\t%.9g\nmove_pitch\t%.9g\nminimum_pitch\t%.9g\nmove_ratio\t%.9g\n", w.requested_pitch,
          w.move_pitch, w.minimum_pitch, w.move_pitch_ratio);
  fprintf(f, "auto_pitch\t%d\nauto_move_pitch\t%d\nauto_cells\t%d\n", w.auto_pitch, w.auto_move_pitch,
          (int)w.auto_cell_limit);
  const AppSettings& s = g_settings;
  fprintf(f, "opt_cut\t%d\nopt_aircut\t%d\ncut_data\t%d\nopt_nc\t%d\n", s.opt_cut, s.opt_aircut, s.cut_data, s.opt_nc);
  fprintf(f, "cut_data_auto\t%d\nopt_nc_auto\t%d\nescape_height\t%.9g\n", s.cut_data_name_mode, s.opt_nc_name_mode,
          s.escape_height);
  for (int a = 0; a < 3; a++) fprintf(f, "control_point%d\t%.9g\n", a, s.control_point[a]);
  fprintf(f, "resize_update\t%d\nexpand_rate\t%.9g\n", s.update, s.expand_rate);
  const HandToolParams& h = s.hand_tool;
  // The order here fixes the output names: hand0 is the welding height, hand7 the hera width.
  // Reordering would silently change what a line means.
  const float hand[8] = {h.welding_height, h.welding_width, h.grinder_depth, h.grinder_width,
                         h.paper_depth,    h.paper_width,   h.brush_width,   h.hera_width};
  for (int i = 0; i < 8; i++) fprintf(f, "hand%d\t%.9g\n", i, hand[i]);
  const SaveSettings& v = s.save;
  fprintf(f, "save_display\t%d\nsave_view_p\t%d\nsave_view_t\t%d\n", v.display, v.view_p, v.view_t);
  fprintf(f, "save_work_color\t%d\nsave_tool_color\t%d\nsave_line_color\t%d\nsave_background\t%d\n", v.work_color,
          v.tool_color, v.line_color, v.background);
  for (int i = 0; i < COLOR_COUNT; i++) fprintf(f, "color%d\t%u\n", i, (unsigned)g_colors.c[i]);
  fprintf(f, "tool_top_mode\t%d\n", s.tool_top_color_mode);
}

static void write_windows(FILE* f, HWND wnd) {
  fprintf(f, "gdi_held\t%d\ngdi_made\t%d\n", view_gdi_object_count(), view_gdi_objects_made());
  fprintf(f, "swatch_brushes\t%d\ndialog_open_ms\t%.2f\n", ui_color_swatch_brushes(), g_dialog_open_ms);
  fprintf(f, "panel\t%d\npanel_visible\t%d\nshow_command_panel\t%d\n", g_command_panel ? 1 : 0,
          g_command_panel && IsWindowVisible(g_command_panel) ? 1 : 0, g_show_command_panel);
  // Window handles have 32 significant bits even in a 64-bit process, so the narrowing cast loses
  // nothing.
  fprintf(f, "panel_hwnd\t%lu\n", (unsigned long)(ULONG_PTR)g_command_panel);
  fprintf(f, "basis_popup\t%d\nbasis_popup_hwnd\t%lu\n", g_basis_point_popup ? 1 : 0,
          (unsigned long)(ULONG_PTR)g_basis_point_popup);
  int ox = 0, oy = 0;
  ui_basis_point_on_screen(&ox, &oy);
  fprintf(f, "basis_x\t%d\nbasis_y\t%d\n", ox, oy);
  for (int a = 0; a < 3; a++) fprintf(f, "work_offset%d\t%.9g\n", a, g_nc_modal.work_offset[a]);
  fprintf(f, "suppress_next_pick\t%d\nkeys\t%s\nacp\t%u\n", g_view_pick.suppress_next, g_key_log, GetACP());
}

void ui_probe_write_options(FILE* f, HWND wnd) {
  write_settings(f);
  write_windows(f, wnd);
}
