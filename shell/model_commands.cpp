// model_commands.cpp - the model operations that span subsystems, and their messages.
#include "shell/model_commands.h"

#include <stdio.h>
#include <string.h>

#include "cutting/cut.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "shell/command_line.h"
#include "shell/definition_commands.h"
#include "shell/files.h"
#include "shell/log.h"
#include "shell/message_box.h"
#include "shell/settings.h"
#include "view/projection.h"
#include "view/stl_overlay.h"
#include "view/view_state.h"
#include "work/backup.h"
#include "work/dmf.h"
#include "work/stl_import.h"
#include "work/work_model.h"

void app_show_message(const char* text, const char* caption) {
  if (g_batch_mode) {
    char line[512];
    snprintf(line, sizeof line, "%s %s\n", caption, text);
    app_log_once(line);
    return;
  }
  app_message_box(app_message_box_owner(), text, caption, APP_BOX_OK);
}

// What follows a reset of the heights, whoever reset them.
static void follow_block_reset(void) {
  const WorkModel* w = &g_work;
  cut_clear_stop_cell(w->cell_count);
  view_reset_discoloration_band(w->bottom_z, w->top_z);
  view_refresh_after_reset();  // centred on the work, with its perspective distance
  view_forget_stl_check();     // a new model: no mesh is drawn over it unless its load names one
}

void app_reset_block(void) {
  work_reset_heights();
  follow_block_reset();
}

int app_new_block(void) {
  WorkModel* w = &g_work;
  if (!work_alloc_grid(1)) return 0;
  w->allocated = 1;
  w->paint_state = PAINT_NONE;
  w->state = WORK_NONE;
  app_reset_block();
  work_clear_line_numbers();
  work_clear_attributes();
  work_save_backup();
  return 1;
}

// The block lies in machine coordinates and the control point in work coordinates: the block's
// top corner, and the top the current point is raised to, are placed through the work offset the
// runs start in, so that the tool stands at the block physically whatever that offset is.
void app_place_control_point(int rule, const double specified[3]) {
  const WorkModel* w = &g_work;
  double offset[3];
  nc_default_work_offset(offset);
  double p[3];
  memcpy(p, g_nc_modal.current_position, sizeof p);
  if (rule == CONTROL_POINT_SPECIFIED) {
    memcpy(p, specified, sizeof p);
  } else if (rule == CONTROL_POINT_CURRENT) {
    if (p[2] + offset[2] < w->top_z) p[2] = w->top_z - offset[2];
  } else {
    p[0] = w->origin_x - offset[0], p[1] = w->origin_y - offset[1], p[2] = w->top_z - offset[2];
  }
  nc_set_tool_position(p);
}

void app_place_loaded_control_point(void) {
  static int start_point_used;
  if (g_start_given && !start_point_used) {
    start_point_used = 1;  // the settings reader put it in place
    return;
  }
  app_place_control_point(g_settings.new_control_point_d, g_settings.specified_point_d);
}

int app_load_model(const char* path, int tilted) {
  int rc = work_load_dmf(path, tilted);
  if (rc != DMF_LOAD_DONE) return rc;
  follow_block_reset();
  (void)app_activate_tool_for_pitch();  // refused only for an empty current slot: nothing to widen
  return rc;
}

int app_import_stl(void* window, const char* path, int swing) {
  int rc = work_load_stl(window, path, swing);
  if (rc != DMF_LOAD_DONE) return rc;
  // The import chose the pitch from the mesh: the tool's profile and its holder zone follow it
  // before anything cuts or checks on the new grid.
  (void)app_activate_tool_for_pitch();  // refused only for an empty current slot: nothing to widen
  follow_block_reset();
  return rc;
}

void app_report_dmf_load(int result, const char* path) {
  WorkMessage m;
  if (work_dmf_load_message(result, path, &m)) app_show_message(m.text, m.caption);
}

void app_report_dmf_write(int result) {
  WorkMessage m;
  if (!work_dmf_write_message(result, &m)) return;
  // The log names a cause the message leaves open (a read-only folder, a folder in the file's
  // place) beside it; a full disk and a file in use are what the messages say.
  int cause = result == DMF_WRITE_NO_RESOURCES ? APP_CAUSE_NONE : app_last_output_cause();
  if (g_batch_mode && cause != APP_CAUSE_NONE && cause != APP_CAUSE_WRITE && cause != APP_CAUSE_IN_USE) {
    char line[512];
    snprintf(line, sizeof line, "%s %s (%s)\n", m.caption, m.text, app_output_cause_text(cause));
    app_log_once(line);
    return;
  }
  app_show_message(m.text, m.caption);
}
