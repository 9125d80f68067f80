// work_block.cpp - a new block from the current block definition.
//
// The block's size comes from its definition here; the layers, the reset (which centres the view
// with its perspective distance) and the backup from app_new_block; the view is then rotated,
// fitted and projected, and the whole client area repainted with a fresh render.
#include "ui/work_block.h"

#include "definitions/tools.h"
#include "shell/message_box.h"
#include "shell/model_commands.h"
#include "ui/menu_state.h"
#include "ui/ui_state.h"
#include "view/display_grid.h"
#include "view/projection.h"
#include "view/view.h"
#include "work/work_model.h"

static int make_block(void) {
  WorkModel* w = &g_work;
  work_choose_pitch();
  w->cell_area = w->pitch * w->pitch;
  def_activate_tool(g_current_tool, 0, w->pitch);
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

int ui_cmd_new_block(HWND wnd) {
  if (!make_block()) {
    app_message_box(wnd, "Memory over! Try again!", "Work Size", APP_BOX_ERROR);
    return 0;
  }
  g_work_path[0] = 0;  // the block has no file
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
  InvalidateRect(wnd, nullptr, TRUE);
  UpdateWindow(wnd);
}
