// settings_apply.cpp - copies the settings into the records of the subsystems that use them.
//
// Lower layers never read g_settings: each keeps what it needs in a record of its own, and
// app_apply_settings fills them all. Start-up calls it at the end of reading the settings, and
// every dialog that changes settings calls it again.
#include <stdio.h>
#include <string.h>

#include "cutting/cut.h"
#include "definitions/def_files.h"
#include "definitions/tools.h"
#include "nc/check_pass.h"
#include "nc/report_display.h"
#include "runs/run.h"
#include "runs/run_messages.h"
#include "runs/run_outputs.h"
#include "shell/colors.h"
#include "shell/command_line.h"
#include "shell/log.h"
#include "shell/os.h"
#include "shell/pump.h"
#include "shell/settings.h"
#include "view/view_state.h"
#include "work/comparison.h"
#include "work/crop.h"
#include "work/offset.h"
#include "work/stl_import.h"

void app_share_settings_with_definitions(void) {
  DefToolSettings* t = &g_tool_settings;
  t->tool_base_point = g_settings.tool_base_point;
  // The clearance words give the same codes on both sides: none, the default, a given value.
  t->arbor_clearance_mode = g_settings.arbor_clearance_mode;
  t->arbor_clearance_value = g_settings.arbor_clearance;
  t->tool_clearance_mode = g_settings.tool_clearance_mode;
  t->tool_clearance_value = g_settings.tool_clearance;
  t->length_type_own_radius = g_settings.length_type == 3 || g_settings.length_type == 4;
  t->arbor_check_on = g_checks.arbor_mode != ARBOR_CHECK_OFF;
  t->tool_display = g_settings.tool_display;
  t->tool_top_color_specified = g_settings.tool_top_color_mode == 1;
  t->command_line_tool = g_cmdline.tool_number;
}

// The run's settings record.
void app_share_settings_with_runs(void) {
  const AppSettings* s = &g_settings;
  RunSettings* r = &g_run_settings;
  r->stop_key = s->stop_key;
  r->escape_key = s->escape_key;
  r->progress_bar = s->progress_bar;
  r->sound = s->sound;
  r->ignore_g00 = s->ignore_g00;
  r->path_start = s->path_start;
  r->path_result = s->path_result;
  r->tool_display = s->tool_display;
  r->peak_filter = s->peak_filter;
  r->bottom_filter = s->bottom_filter == 2;
  r->sync_display = s->sync_display;
  r->sync_mode = g_sync_mode;
  r->length_type = s->length_type;
  r->naming_mode_length = s->naming_mode_length;
  r->create_mode_length = s->create_mode_length;
  snprintf(r->length_dir, sizeof r->length_dir, "%s", g_paths.length_dir);
  r->rapid_feed_limit = s->rapid_feedrate;
  r->mapfile_wait_ms = RUN_MAPFILE_WAIT_MS;
  g_run_batch.unattended = g_batch_mode;
}

// Copies a settings text into the run outputs' record. It cannot be cut: every source is a
// NUL-terminated buffer no larger than its destination (checked here at compile time), so at most
// M - 1 characters and the terminator are written.
template <size_t N, size_t M>
static void copy_text(char (&out)[N], const char (&text)[M]) {
  static_assert(M <= N, "a settings text longer than the run outputs' field would be cut");
  size_t n = strnlen(text, M - 1);
  memcpy(out, text, n);
  out[n] = 0;
}

// The report's, the optimised program's and the cutting data's settings.
void app_share_settings_with_run_outputs(void) {
  const AppSettings* s = &g_settings;
  RunOutputSettings* o = &g_run_output_settings;
  copy_text(o->verify_dir, g_paths.verify_dir);
  copy_text(o->verify_suffix, s->verify_suffix);
  o->verify_auto_name = s->naming_mode_verify == 2;
  o->verify_append = s->create_mode_verify == 1;
  copy_text(o->program_dir, g_paths.program_dir);
  o->opt_nc = s->opt_nc;
  o->opt_nc_auto_name = s->opt_nc_name_mode == 1;
  copy_text(o->opt_nc_suffix, s->opt_nc_suffix);
  o->opt_cut = s->opt_cut;
  o->opt_aircut = s->opt_aircut;
  o->escape_width = s->escape_width;
  o->escape_height = s->escape_height;
  copy_text(o->opt_nc_dir, g_paths.opt_nc_dir);
  copy_text(o->nc_dir, g_paths.nc_dir);
  o->cut_data = s->cut_data;
  o->cut_data_auto_name = s->cut_data_name_mode == 1;
  copy_text(o->cut_data_suffix_txt, s->cut_data_suffix_txt);
  copy_text(o->cut_data_suffix_bin, s->cut_data_suffix_bin);
  copy_text(o->opt_nc_program, s->exec_program);
  copy_text(o->cut_data_program, s->exec_mon_editor);
  copy_text(o->cut_data_dir, g_paths.cut_data_dir);
  o->torque_load = s->v_value == 1;
  o->lathe = s->machine_type == 2;
}

void app_share_settings_with_cutting(void) {
  CutSettings* c = &g_cut_settings;
  c->slices = g_settings.cut_slices;
  CutRunSettings* r = &c->run;
  r->batch = g_batch_mode != 0;
  r->arbor_mode = g_checks.arbor_mode;
  r->rapid_mode = g_checks.rapid_mode;
  r->length_mode = g_checks.length_mode;
  r->tip_width_mode = g_checks.tip_width_mode;
  r->rapid_feedrate = g_settings.rapid_feedrate;
  r->torque = g_settings.v_value == 1;
}

void app_share_settings_with_nc(void) {
  g_nc_check_link.rapid_feedrate = g_settings.rapid_feedrate;
  g_nc_check_link.progress_bar = g_settings.progress_bar;
  g_nc_report_link.batch_mode = g_batch_mode;
  g_nc_report_link.open_document = app_os_open_document;
  g_nc_report_link.tell_finding = run_tell_finding;
}

void app_share_settings_with_view(void) {
  ViewOptions* v = &g_view_options;
  memcpy(v->colors, g_colors.c, sizeof v->colors);
  v->cut_direction_colors = g_settings.color_mode != 0;
  v->tool_display = g_settings.tool_display;
  v->sound = g_settings.sound;
  v->batch_mode = g_batch_mode;
  v->basic_axis = g_settings.basic_axis;
  v->construction_point = g_settings.construction_point;
  v->boundary_box = g_settings.boundary_box;
}

// The work edits: their links every time; the parameters the edit dialogs change only once, so
// that a later settings dialog does not undo what the user chose in an edit dialog.
void app_share_settings_with_work_edits(void) {
  static int s_parameters_taken;
  g_work_offset_link.bands = g_settings.offset_bands;
  g_work_offset_link.progress_bar = g_settings.progress_bar;
  g_work_offset_link.batch = g_batch_mode;
  if (s_parameters_taken) return;
  s_parameters_taken = 1;
  const DifferenceKeys* d = &g_settings.difference;
  g_difference.area = d->area;
  g_difference.margin = d->margin;
  g_difference.along_normal = d->along_normal;
  g_difference.use_pen = d->use_pen;
  g_difference.pen = d->pen;
  g_difference.unmark_same = d->unmark_same;
  g_difference.spread = d->spread;
  g_offset.amount = g_settings.offset_value;
  g_thin.factor = g_settings.thin.factor;
  g_thin.add_x_edge = g_settings.thin.add_x_edge;
  g_thin.add_y_edge = g_settings.thin.add_y_edge;
}

void app_apply_settings(void) {
  app_set_log_dir(g_paths.log_dir);
  app_pump_set_ime_version(g_settings.ime_version);
  app_share_settings_with_definitions();
  app_share_settings_with_runs();
  app_share_settings_with_run_outputs();
  app_share_settings_with_cutting();
  app_share_settings_with_nc();
  g_stl_import.fill_pinholes = g_settings.stl_filter;
  g_stl_import.draw_overlay = g_settings.stl_check;
  g_stl_import.progress_bar = g_settings.progress_bar;
  app_share_settings_with_view();
  app_share_settings_with_work_edits();
}
