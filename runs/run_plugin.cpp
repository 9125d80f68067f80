// run_plugin.cpp - the plug-in run: one uninterrupted pass over the NC program in which a
// simulator plug-in cuts the work layers it was handed at the start.
//
//   run_plugin_prepare:   PARAMETER (no: abandoned) -> PATHTYPE -> backup copy -> GETWORK
//                         (no: abandoned) -> START (no: END, abandoned) -> the active tool
//                         -> NC reset, input opened
//   blocks:               nc_next_move; tool changes hand the new tool over
//   run_plugin_hand_over: every move goes to CUTWORK whole (lines with more than 0.1 of XY
//                         travel, arcs the plug-in accepts) or as straight steps of at most
//                         one move pitch; NURBS curves always in steps
//   run_plugin_finish:    END -> input closed -> model state -> failed run's tool put back
//                         -> messages
//
// The run has no stop decisions, no pause, no checks, no sounds but the error sound, no
// progress display and no output files; its mode is RUN_RESULT throughout. The abort key ends
// it between blocks as failed. A CUTWORK answer of
// 0 ends the run as a normal end, below 0 with the run message of minus the answer.
#include "runs/run_plugin.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cutting/cut.h"
#include "definitions/controller.h"
#include "definitions/machine.h"
#include "definitions/plugin_tools.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "nc/nurbs.h"
#include "runs/run.h"
#include "runs/run_internal.h"
#include "runs/run_messages.h"
#include "shell/files.h"
#include "shell/log.h"
#include "shell/plugins.h"
#include "shell/pump.h"
#include "view/run_drawing.h"
#include "view/view_state.h"
#include "work/backup.h"
#include "work/height_guard.h"
#include "work/work_model.h"

enum { ATC_PREPARE_ONLY_REPAINT = 2 };
static const double WHOLE_XY_TRAVEL = 0.1;  // a line with more XY travel goes over whole

// What one plug-in run keeps.
struct PluginRun {
  PluginSimulatorSlot* sim;
  int32_t whole_arcs, whole_other_planes, whole_helical;
  int32_t step_kind;      // 1: every step is a straight feed move
  int32_t result;         // the last CUTWORK answer
  int32_t stopped;        // CUTWORK said stop
  float first_height;     // cell 0 before the run: a plug-in that lowers every cell evenly
                          // still modifies the model
  // The grid's size as the plug-in gets it: copies, which it may write without reaching the
  // model (no plug-in changes the size of the layers it cuts). They live through the run.
  double upper[3], origin[3], pitch;
  int32_t nx, ny;
  WorkHeightGuard guard;  // the model as it was, given back when the heights come back broken
  // The tool position and active work offset at the start, given back by a failed run.
  double start_position[3], start_offset[3];
};

static PluginRun s_plugin;
static char s_no_record[PLUGIN_PATH_RECORD_SIZE];

static int display_on(void) { return !g_run_batch.unattended; }
static double* position(void) { return g_nc_modal.current_position; }

static void repaint_tool_window(int request) {
  if (g_run_window.repaint_tool_window) g_run_window.repaint_tool_window(request);
}

static void focus_main_window(void) {
  if (!g_run_batch.unattended && g_run_window.focus) g_run_window.focus();
}

// The reader plug-in's last path record, handed on unchanged; NC text has a blank one.
static void* path_record(void) { return g_nc_reader_plugin_active ? g_nc_plugin_record.data : s_no_record; }

// ---- tool hand-over ----

static void hand_over_tool(int derive_between) {
  PluginSimulatorSlot* s = s_plugin.sim;
  ActiveTool* a = &g_active_tool;
  ToolEntry* t = &a->tool;
  if (s->fn.get_tool) {
    int32_t code;
    float radius[2], side[2], extra[2];
    def_tool_to_plugin_args(t, &code, radius, side, extra);
    s->fn.get_tool(&code, &t->diameter, radius, &t->corner_offset, &t->corner_height, &t->bottom_angle, side,
                   extra, &t->cutting_height, &a->shift, &a->pen);
  }
  if (derive_between) def_derive_tool_geometry(t);
  if (s->fn.get_tool_len) {
    float triple[3];
    def_length_to_plugin_args(&a->length, triple);
    ToolLengthEntry* l = &a->length;
    s->fn.get_tool_len(&l->mode, &l->stick_out, &l->neck_start, &l->neck_length, triple);
  }
  if (s->fn.get_arbor) {
    ArborEntry* b = &a->arbor;
    s->fn.get_arbor(&b->defined, &b->form, &b->count, b->diameters, b->lengths, b->taper_flags);
  }
}

static void full_redraw(void) {
  view_project_grid();
  view_render_back_buffer();
  view_copy_back_buffer();
}

static void change_tool(int t) {
  g_current_tool = t;
  g_shown_tool = t;
  (void)def_activate_cutting_tool(t);  // a tool change is requested only for a defined slot
  hand_over_tool(0);
  if (display_on()) full_redraw();
  repaint_tool_window(0);
  focus_main_window();
}

// A tool change as the machining run recognises it; a tool only prepared changes the tool
// window's ready display and no plug-in hears of it.
static void handle_tool_request(void) {
  int tool, requested;
  switch (run_take_tool_request(&tool, &requested)) {
    case RUN_TOOL_PAIR:
      change_tool(tool);
      g_shown_tool = requested;
      break;
    case RUN_TOOL_NOW: change_tool(tool); break;
    case RUN_TOOL_PREPARE:
      g_shown_tool = requested;
      repaint_tool_window(ATC_PREPARE_ONLY_REPAINT);
      focus_main_window();
      break;
    default: break;
  }
}

// ---- hand-over of moves ----

// One CUTWORK call; 1 when the run must end.
static int cut_work(int32_t kind, double* start, double* end) {
  NcMove* mv = &g_nc_move;
  int32_t line = nc_innermost_line();
  int32_t plane = g_nc_modal.plane;
  double feed = mv->feed;
  g_plugin_result = 0;
  s_plugin.sim->fn.cut_work(&line, &kind, start, end, mv->exec_centre, &plane, &feed, path_record(),
                            &g_plugin_result);
  s_plugin.result = g_plugin_result;
  if (g_plugin_result > 0) return 0;
  s_plugin.stopped = 1;
  if (g_plugin_result < 0) run_report_error(g_run_window.window, g_run.log_errors, g_nc_path, -g_plugin_result);
  return 1;
}

static int whole_move(void) {
  const NcMove* mv = &g_nc_move;
  const double* s = mv->exec_start;
  const double* e = mv->exec_end;
  if (mv->kind == NC_RAPID || mv->kind == NC_LINEAR)
    return fabs(e[0] - s[0]) > WHOLE_XY_TRAVEL || fabs(e[1] - s[1]) > WHOLE_XY_TRAVEL;
  int normal = g_nc_modal.plane_axes[2];
  return s_plugin.whole_arcs && (normal == 2 || s_plugin.whole_other_planes) &&
         (s[normal] == e[normal] || s_plugin.whole_helical);
}

static double path_length(const double* delta) {
  const NcMove* mv = &g_nc_move;
  if (mv->kind == NC_RAPID || mv->kind == NC_LINEAR)
    return sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
  double normal = delta[g_nc_modal.plane_axes[2]];
  return sqrt(mv->arc_length * mv->arc_length + normal * normal);
}

// Point k of n steps along the move.
static void step_point(int k, int n, const double* inc, double d_theta, double* p) {
  const NcMove* mv = &g_nc_move;
  if (k == n) {
    memcpy(p, mv->exec_end, 3 * sizeof(double));
    return;
  }
  const int* ax = g_nc_modal.plane_axes;
  memcpy(p, mv->exec_start, 3 * sizeof(double));
  if (mv->kind == NC_RAPID || mv->kind == NC_LINEAR) {
    for (int i = 0; i < 3; i++) p[ax[i]] = mv->exec_start[ax[i]] + k * inc[i];
    return;
  }
  double theta = k * d_theta, f = (double)k / n;
  double r = mv->start_radius * (1.0 - f) + mv->end_radius * f;
  double a = mv->start_vector[ax[0]], b = mv->start_vector[ax[1]];
  p[ax[0]] = mv->exec_centre[ax[0]] + r * (cos(theta) * a - sin(theta) * b);
  p[ax[1]] = mv->exec_centre[ax[1]] + r * (sin(theta) * a + cos(theta) * b);
  p[ax[2]] = mv->exec_start[ax[2]] + k * inc[2];
}

static int hand_over_in_steps(const double* delta, double L) {
  const NcMove* mv = &g_nc_move;
  const int* ax = g_nc_modal.plane_axes;
  double nd = trunc(L / g_work.move_pitch + 0.99);
  int n = (nd < 1.0 || g_run.z_only_move) ? 1 : nd > 1e9 ? 1000000000 : (int)nd;
  double inc[3] = {0.0, 0.0, 0.0}, d_theta = 0.0;
  if (mv->kind == NC_RAPID || mv->kind == NC_LINEAR) {
    for (int i = 0; i < 3; i++) inc[i] = (double)(float)(delta[ax[i]] / n);
  } else {
    d_theta = mv->sweep / n;
    if (mv->kind == NC_ARC_CW) d_theta = -d_theta;
    inc[2] = (double)(float)(delta[ax[2]] / n);
  }
  for (int k = 1; k <= n; k++) {
    memcpy(g_prev_tool_position, k == 1 ? mv->exec_start : position(), sizeof g_prev_tool_position);
    step_point(k, n, inc, d_theta, position());
    if (cut_work(s_plugin.step_kind, g_prev_tool_position, position())) return 1;
  }
  return 0;
}

// One move to CUTWORK, whole or in steps; 1 when the run must end.
static int run_plugin_hand_over(const double* delta, double L) {
  NcMove* mv = &g_nc_move;
  if (!whole_move()) return hand_over_in_steps(delta, L);
  if (mv->kind == NC_ARC_CW || mv->kind == NC_ARC_CCW)
    memcpy(g_prev_tool_position, mv->exec_start, sizeof g_prev_tool_position);
  return cut_work(mv->kind, mv->exec_start, mv->exec_end);
}

// A NURBS curve in straight steps of at most one move pitch; 1 when the run must end.
static int hand_over_nurbs(void) {
  NcMove* mv = &g_nc_move;
  const NurbsCurve* c = &g_nurbs;
  double start[3];
  memcpy(start, mv->exec_start, sizeof start);
  int first = 1;
  for (int i = c->order - 1; i < c->point_count; i++) {
    if (!nc_nurbs_span_used(i)) continue;
    int m = nc_nurbs_span_pieces(i, g_work.move_pitch);
    for (int s = 1; s <= m; s++) {
      double previous[3];
      memcpy(previous, first ? start : position(), sizeof previous);
      first = 0;
      nc_nurbs_point(i, nc_nurbs_piece_parameter(i, s, m), mv->end);
      nc_resolve_move();
      memcpy(position(), mv->exec_end, sizeof mv->exec_end);
      memcpy(g_prev_tool_position, previous, sizeof previous);
      if (cut_work(s_plugin.step_kind, previous, position())) return 1;
    }
  }
  mv->kind = NC_RAPID;
  return 0;
}

// ---- the block loop ----

// One block; 1 when the run must end.
static int run_block(void) {
  NcModalState* m = &g_nc_modal;
  NcMove* mv = &g_nc_move;
  nc_next_move();
  if (m->error > 0) {
    g_run.aborted = 1;
    return 1;
  }
  if (!m->start_code_seen || m->start_code_block) return 0;
  handle_tool_request();
  if (m->last_g == 92) return 0;
  if (m->length_cancel_state == 2) m->length_cancel_state = 0;
  nc_resolve_move();
  if (g_run.pump_messages) app_pump_messages();
  double delta[3];
  for (int a = 0; a < 3; a++) delta[a] = mv->exec_end[a] - mv->exec_start[a];
  int line_move = mv->kind == NC_RAPID || mv->kind == NC_LINEAR;
  g_run.z_only_move = line_move && delta[0] == 0.0 && delta[1] == 0.0;
  if ((mv->kind == NC_ARC_CW || mv->kind == NC_ARC_CCW) && mv->arc_length == 0.0) return 0;
  memcpy(position(), mv->exec_end, sizeof mv->exec_end);
  if (g_run_settings.path_result && display_on()) view_draw_block_path(VIEW_PENS_CUT);
  if (mv->kind == NC_NURBS) return hand_over_nurbs();
  if (nc_is_motionless(mv->kind)) return 0;
  int t = g_controller.axis_slots[2];
  if (t < 0 || t > 2) t = 2;
  memcpy(mv->tip_start, mv->exec_start, sizeof mv->tip_start);
  memcpy(mv->tip_end, mv->exec_end, sizeof mv->tip_end);
  mv->tip_start[t] += m->work_offset[t] - (double)g_active_tool.shift;
  mv->tip_end[t] += m->work_offset[t] - (double)g_active_tool.shift;
  double L = path_length(delta);
  g_run.move_length = L;
  if (L < g_controller.min_move_length) return 0;
  return run_plugin_hand_over(delta, L);
}

// ---- set-up and end ----

static int abandon(void) {
  g_run_batch.not_done = 1;
  g_run.mode = RUN_IDLE;
  view_restore_cursor();
  return 0;
}

static void open_error_logging(void) {
  g_run.log_errors = g_run_batch.run_digit > 4 ? 1 : 0;
  if (g_run.log_errors) {
    app_open_log();
    char line[NC_PATH_SIZE + 2];
    snprintf(line, sizeof line, "%s\n", g_nc_path);
    if (g_log_file) app_write_log_line(line);
  }
  g_run_batch.run_digit = -1;
}

static int hand_over_work(void) {
  WorkModel* w = &g_work;
  PluginRun* r = &s_plugin;
  r->first_height = w->heights[0];
  r->upper[0] = w->max_x, r->upper[1] = w->max_y, r->upper[2] = w->top_z;
  r->origin[0] = w->origin_x, r->origin[1] = w->origin_y, r->origin[2] = w->bottom_z;
  r->pitch = w->pitch;
  r->nx = w->nx, r->ny = w->ny;
  (void)work_guard_heights(&r->guard);  // without a copy a refusal leaves no model (the guard frees it)
  g_plugin_result = 1;
  r->sim->fn.get_work(r->upper, r->origin, &r->pitch, &r->nx, &r->ny, w->heights, (uint8_t*)w->attrs,
                      w->keep_line_numbers ? w->line_numbers : nullptr, &g_plugin_result);
  if (g_plugin_result != 0) return 1;
  work_check_guarded_heights(&r->guard);
  return 0;
}

// Heights that are not numbers are refused: the model as it was comes back, the run is told
// failed. 1 when they were refused.
static int refuse_broken_heights(void) {
  if (work_check_guarded_heights(&s_plugin.guard)) return 0;
  run_report_text(g_run_window.window, g_run.log_errors, g_nc_path,
                  "The simulator plug-in handed back heights that are not numbers; they were refused.",
                  "シミュレータプラグインが数値でない高さを返しました。その高さは取り込みません。");
  return 1;
}

int run_report_reader_overrun(void) {
  if (!nc_plugin_overran()) return 0;
  long bound = nc_plugin_record_bound();
  int stated = bound != INT_MAX;
  char en[200], ja[200];
  snprintf(en, sizeof en,
           "The reader plug-in still had records after %ld (%s); the run stopped there, before the end of the "
           "NC data.",
           bound, stated ? "its own block total" : "the most a run can count");
  snprintf(ja, sizeof ja, "リーダープラグインが%ld件(%s)を超えてもデータの終わりを返さないため、加工を中止しました。",
           bound, stated ? "ブロック総数" : "上限");
  run_report_text(g_run_window.window, g_run.log_errors, g_nc_path, en, ja);
  g_run_batch.own_error = 1;
  return 1;
}

static void close_input(void) {
  nc_reset_levels();
  nc_plugin_close();
  if (g_nc_file) fclose(g_nc_file);
  g_nc_file = nullptr;
}

static void mark_model(void) {
  WorkModel* w = &g_work;
  float first = w->heights[0];
  bool modified = first != s_plugin.first_height;
  for (uint32_t k = 1; k < w->cell_count && !modified; k++) modified = w->heights[k] != first;
  if (modified) work_set_modified();
}

// The end of every run that got past START: END, the input closed, the model marked, a failed
// run's tool position and offset given back, the messages, the view redrawn.
static void run_plugin_finish(void) {
  NcModalState* m = &g_nc_modal;
  if (s_plugin.sim->fn.end) s_plugin.sim->fn.end();
  close_input();
  if (run_report_reader_overrun()) {
    s_plugin.stopped = 1;
    s_plugin.result = -1;
  }
  if (refuse_broken_heights()) {
    s_plugin.stopped = 1;
    s_plugin.result = -1;
  }
  mark_model();
  if (display_on()) {
    view_end_draw(g_run_window.window);
    view_begin_draw(g_run_window.window);
  }
  int failed = (s_plugin.stopped && s_plugin.result < 0) || m->error > 0;
  // The plug-in's own error leaves the error code 0; a batch must still learn of it.
  if (s_plugin.stopped && s_plugin.result < 0) g_run_batch.own_error = 1;
  if (failed) {
    g_cut_contact_tool = g_current_tool;
    memcpy(g_cut_contact.position, position(), sizeof g_cut_contact.position);
    g_cut_contact.min_distance = g_cut_contact.min_height = 0.0;
    g_cut_contact.max_distance = g_cut_contact.max_height = 0.0;
    memcpy(position(), s_plugin.start_position, 3 * sizeof(double));
    memcpy(m->work_offset, s_plugin.start_offset, 3 * sizeof(double));
  } else if (g_cut_contact_tool != -1) {
    g_cut_contact_tool = -1;
    repaint_tool_window(0);
  }
  if (display_on()) {
    view_show_position_panes(1);
    if (g_run_settings.tool_display) {
      if (failed) {
        view_project_tool(position());
        view_draw_tool();
      } else {
        view_show_tool_at(position());
      }
    }
    view_draw_axis_triad();
  }
  g_run.error_code = 0;
  g_run.aborted = 0;
  if (!m->start_code_seen) m->error = NC_ERROR_NO_START_CODE;
  if (m->error > 0) {
    g_run.sound_state = RUN_SOUND_IDLE;
    repaint_tool_window(0);
    run_play_sound(RUN_PLAY_SYSTEM_HAND);
    g_run.error_code = m->error + RUN_ERROR_NC_BASE;
    run_report_error(g_run_window.window, g_run.log_errors, g_nc_path, g_run.error_code);
  }
  if (display_on()) {
    view_show_position_panes(1);
    view_end_draw(g_run_window.window);
    view_project_grid();
    view_request_full_render();
    g_run.mode = RUN_IDLE;
    if (g_run_window.invalidate_and_update) g_run_window.invalidate_and_update();
  }
  g_run.mode = RUN_IDLE;
  view_restore_cursor();
}

// Everything before the first block; 0 when the run does not take place (nothing to run, or
// the plug-in declined), with the mode back to idle.
static int run_plugin_prepare(void* window, int command_id) {
  int slot = command_id - PLUGIN_CMD_SIMULATOR;
  if (slot < 0 || slot >= PLUGIN_MAX_SLOTS || slot >= g_plugins.simulator_count) return 0;
  PluginSimulatorSlot* sim = &g_plugins.simulators[slot];
  if (!sim->handle || g_work.state == WORK_NONE || !g_work.heights || run_is_active()) return 0;
  if (window) g_run_window.window = window;
  s_plugin = PluginRun();
  s_plugin.sim = sim;
  s_plugin.step_kind = NC_LINEAR;
  open_error_logging();
  g_run.mode = RUN_RESULT;
  g_plugin_result = 1;
  if (sim->fn.parameter) {
    sim->fn.parameter(&g_plugin_result);
    if (g_plugin_result == 0) return abandon();
  }
  s_plugin.whole_arcs = s_plugin.whole_other_planes = s_plugin.whole_helical = 1;
  if (sim->fn.path_type) sim->fn.path_type(&s_plugin.whole_arcs, &s_plugin.whole_other_planes, &s_plugin.whole_helical);
  if (g_run_window.stop_view_spin) g_run_window.stop_view_spin();
  work_save_backup();
  if (display_on()) view_set_cursor(VIEW_CURSOR_WAIT);
  if (!hand_over_work()) return abandon();
  if (sim->fn.start) {
    g_plugin_result = 1;
    sim->fn.start(&g_plugin_result);
    if (g_plugin_result == 0) {
      if (sim->fn.end) sim->fn.end();
      work_check_guarded_heights(&s_plugin.guard);
      return abandon();
    }
  }
  hand_over_tool(1);
  memcpy(s_plugin.start_position, position(), sizeof s_plugin.start_position);
  memcpy(s_plugin.start_offset, g_nc_modal.work_offset, sizeof s_plugin.start_offset);
  nc_reset_modal_state();
  if (g_work.share_mode) g_run.redraw_counter = 0;
  nc_plugin_start_pass();
  if (g_nc_file) fclose(g_nc_file);
  g_nc_file = g_nc_reader_plugin_active ? nullptr : app_open_file(g_nc_path, "rb");
  nc_set_nc_dir(g_nc_path);
  if (!g_nc_file && !g_nc_reader_plugin_active) {
    // The NC file has gone since it was selected: reported, and the run ends as failed.
    run_report_error(g_run_window.window, g_run.log_errors, g_nc_path, RUN_ERROR_NO_NC_FILE);
    s_plugin.stopped = 1;
    s_plugin.result = -RUN_ERROR_NO_NC_FILE;
  }
  if (display_on()) {
    if (g_run_window.bring_to_front) g_run_window.bring_to_front();
    view_begin_draw(g_run_window.window);
  }
  return 1;
}

int run_plugin_command(void* window, int command_id) {
  if (!run_plugin_prepare(window, command_id)) return 0;
  if (g_nc_file || g_nc_reader_plugin_active) {
    while (g_nc_modal.end_state < NC_ENDED) {
      if (run_block()) break;
      // The abort key ends the run as failed: what was cut so far is no result.
      if (run_key_pressed(g_run_settings.escape_key)) {
        run_abort();
        s_plugin.stopped = 1;
        s_plugin.result = -1;
        break;
      }
    }
  }
  run_plugin_finish();
  return 0;
}
