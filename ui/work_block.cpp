// work_block.cpp - a new block: from the current block definition, or defined in a dialog by
// two corners or about the work origin.
//
// The block's size comes from its definition here; the layers, the reset (which centres the view
// with its perspective distance) and the backup from app_new_block; the view is then rotated,
// fitted and projected, and the whole client area repainted with a fresh render. The dialog
// definitions also place the control point by their own rule and write that rule back.
#include "ui/work_block.h"

#include <string.h>

#include "definitions/controller.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "shell/definition_commands.h"
#include "shell/message_box.h"
#include "shell/message_file.h"
#include "shell/model_commands.h"
#include "shell/profile.h"
#include "shell/settings.h"
#include "shell/sounds.h"
#include "ui/file_dialogs.h"
#include "ui/menu_state.h"
#include "ui/ui_state.h"
#include "ui/work_definition_dialogs.h"
#include "view/display_grid.h"
#include "view/projection.h"
#include "view/view.h"
#include "work/work_model.h"

// The pitch for the block box as it stands, and the tool widened for it.
static void choose_block_pitch(void) {
  WorkModel* w = &g_work;
  work_choose_pitch();
  w->cell_area = w->pitch * w->pitch;
  (void)app_activate_tool_for_pitch();  // refused only for an empty current slot: nothing to widen
}

// The grid of the block box at the chosen pitch: the max corner moves onto the last node.
static int shape_and_make_block(void) {
  WorkModel* w = &g_work;
  w->nx = work_grid_nodes(w->block_max[0] - w->block_min[0], w->pitch);
  w->ny = work_grid_nodes(w->block_max[1] - w->block_min[1], w->pitch);
  w->cell_count = (uint32_t)((uint64_t)w->nx * (uint64_t)w->ny);
  w->last_ix = w->nx - 1;
  w->last_iy = w->ny - 1;
  w->origin_x = w->block_min[0];
  w->origin_y = w->block_min[1];
  w->bottom_z = w->block_min[2];
  w->top_z = w->block_max[2];
  w->max_x = w->block_max[0] = w->origin_x + w->last_ix * w->pitch;
  w->max_y = w->block_max[1] = w->origin_y + w->last_iy * w->pitch;
  return app_new_block();
}

// 1 when the block of the box from min to max at the requested pitch (or the automatic one)
// fits: asked before the pitch, the box or the layers change, so that a block that cannot be
// made leaves the loaded model, its file and its name as they are.
static int block_fits(const double* min, const double* max, double requested_pitch) {
  WorkModel* w = &g_work;
  const double kept = w->requested_pitch;
  w->requested_pitch = requested_pitch;
  double pitch = work_pitch_for_box(min, max);
  w->requested_pitch = kept;
  if (!(pitch > 0.0)) return 0;
  return work_grid_fits(work_grid_nodes(max[0] - min[0], pitch), work_grid_nodes(max[1] - min[1], pitch));
}

static void tell_memory_over(HWND wnd) { app_message_box(wnd, "Memory over! Try again!", "Work Size", APP_BOX_ERROR); }

static int make_block(void) {
  if (!block_fits(g_work.block_min, g_work.block_max, g_work.requested_pitch)) return 0;
  choose_block_pitch();
  return shape_and_make_block();
}

int ui_cmd_new_block(HWND wnd, int place_tool) {
  if (!make_block()) {
    tell_memory_over(wnd);
    return 0;
  }
  g_work_path[0] = 0;  // the block has no file
  // The tool stands where the block puts it before anything shows its position.
  if (place_tool) {
    app_place_loaded_control_point();
    nc_select_default_work_offset();
  }
  ui_show_work(wnd);
  // The model commands become usable, the data level is fixed under the model.
  ui_enable_work_commands(g_main_menu);
  ui_update_menu_checks(g_main_menu);
  ui_update_caption(wnd);
  return 1;
}

void ui_show_work(HWND wnd) {
  view_resize(wnd);
  view_update_rotation();
  view_fit_work();
  view_project_grid();
  g_view_flags.render_due = 1;
  g_view_flags.panel_force = 1;  // the panel shows the new model's pitch and extents
  InvalidateRect(wnd, nullptr, TRUE);
  UpdateWindow(wnd);
}

// ---- the dialog definitions ----

// The end both definitions share once the layers exist: the control point by the rule of the
// definitions (written back to the settings file), no file, the view shown afresh.
static void finish_defined_block(HWND wnd) {
  static const char* const k_rule_words[3] = {"BOX-TOP", "CURRENT", "SPECIFY"};
  int rule = g_settings.new_control_point;
  if (rule < CONTROL_POINT_BOX_TOP || rule > CONTROL_POINT_SPECIFIED) rule = CONTROL_POINT_BOX_TOP;
  app_place_control_point(rule, g_settings.specified_point);
  app_write_setting("Define", "NEW CONTROL POINT", k_rule_words[rule]);  // a failure is logged
  g_work_path[0] = 0;
  ui_show_work(wnd);
  if (g_settings.sound) app_play_sound(SOUND_WORKSET, SOUND_ONCE);
}

// Builds the block of the current box and pitch; on a failed allocation the message and no
// block. The wait cursor is shown meanwhile.
static int build_defined_block(HWND wnd) {
  HCURSOR old = SetCursor(LoadCursorA(nullptr, (LPCSTR)IDC_WAIT));
  ui_enable_work_commands(g_main_menu);
  g_difference_display = 0;
  int ok = shape_and_make_block();
  SetCursor(old);
  if (!ok) {
    tell_memory_over(wnd);
    InvalidateRect(wnd, nullptr, TRUE);
  }
  return ok;
}

// The first axis whose max does not lie above its min, or -1.
static int reversed_axis(const BlockCorners* b) {
  for (int a = 0; a < 3; a++)
    if (!(b->max[a] > b->min[a])) return a;
  return -1;
}

void ui_cmd_define_work_2points(HWND wnd, int id, LPARAM lparam) {
  (void)id;
  (void)lparam;
  WorkModel* w = &g_work;
  BlockCorners b;
  memcpy(b.min, w->block_min, sizeof b.min);
  memcpy(b.max, w->block_max, sizeof b.max);
  b.pitch = w->requested_pitch;
  int ok = ui_define_work_2points_dialog(wnd, &b);
  InvalidateRect(wnd, nullptr, FALSE);  // the work pane label, whatever the end
  if (!ok) return;
  int a = reversed_axis(&b);
  if (a >= 0) {
    // The current grid and its box stay as they are.
    static const char* const k_en[3] = {"The maximum and the minimum of X value are reversed.",
                                        "The maximum and the minimum of Y value are reversed.",
                                        "The maximum and the minimum of Z value are reversed."};
    static const char* const k_ja[3] = {"X値の最大最小が逆転しています", "Y値の最大最小が逆転しています",
                                        "Z値の最大最小が逆転しています"};
    app_message_box(wnd, g_english_ui ? k_en[a] : k_ja[a], "PALDEX2000", APP_BOX_OK);
    return;
  }
  if (!block_fits(b.min, b.max, b.pitch)) {
    tell_memory_over(wnd);
    return;
  }
  memcpy(w->block_min, b.min, sizeof b.min);
  memcpy(w->block_max, b.max, sizeof b.max);
  w->requested_pitch = b.pitch;
  choose_block_pitch();
  if (!build_defined_block(wnd)) return;
  nc_select_default_work_offset();
  finish_defined_block(wnd);
  ui_update_menu_checks(g_main_menu);
  ui_update_caption(wnd);
}

// Where a block of size s starts from the origin by its placement: low side, centre, high side.
static double placed_start(int anchor, double s) { return anchor < 0 ? 0.0 : anchor == 0 ? -s / 2.0 : -s; }

void ui_cmd_define_work_origin(HWND wnd, int id, LPARAM lparam) {
  (void)id;
  (void)lparam;
  if (!ui_define_work_origin_dialog(wnd)) return;
  WorkModel* w = &g_work;
  const InitialSize2* d = &g_settings.initial_size2;
  // The automatic pitch is chosen for the whole new box, margins included.
  double box_min[3] = {0.0, 0.0, 0.0}, box_max[3];
  for (int a = 0; a < 3; a++) box_max[a] = d->size[a] + d->low_margin[a] + d->high_margin[a];
  if (!block_fits(box_min, box_max, w->requested_pitch)) {
    tell_memory_over(wnd);
    return;
  }
  memcpy(w->block_min, box_min, sizeof box_min);
  memcpy(w->block_max, box_max, sizeof box_max);
  choose_block_pitch();
  // The origin of the current work coordinate system in machine coordinates: the common shift,
  // and the selected system's entry.
  const WorkCoord* wc = g_controller.work_coords;
  int index = g_nc_modal.work_offset_index;
  double base[3] = {wc[0].x, wc[0].y, wc[0].z};
  if (index > 0 && index < CTL_WORK_COORD_COUNT) {
    base[0] += wc[index].x;
    base[1] += wc[index].y;
    base[2] += wc[index].z;
  }
  for (int a = 0; a < 3; a++) w->block_min[a] = placed_start(d->anchor[a], d->size[a]) + base[a] - d->low_margin[a];
  for (int a = 0; a < 2; a++) {
    int32_t n = work_grid_nodes(d->size[a] + d->low_margin[a] + d->high_margin[a], w->pitch);
    w->block_max[a] = w->block_min[a] + (n - 1) * w->pitch;
  }
  w->block_max[2] = w->block_min[2] + d->size[2] + d->high_margin[2];
  if (!build_defined_block(wnd)) return;
  finish_defined_block(wnd);
}
