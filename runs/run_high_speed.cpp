// run_high_speed.cpp - the high-speed run: the machining run with whole moves cut in one pass.
//
// Commands 32881 (skip run) and 32882 (result run) drive the machine of run_engine.cpp with
// g_run.high_speed set from their first entry to the end of the run, across pauses: the
// clearance margins are 0, and a paused run is resumed by 32879 + mode. It starts no cutting
// pool: whole moves and steps are cut on the calling thread. The moves the sweep kernel can take
// in closed form are cut whole:
//
//   line (rapid or feed, not a Z-only move)  level, or any line of a ball end mill
//   arc                                      no motion along its plane's normal, in the XY
//                                            plane, or in a vertical plane with a ball end mill
//
// Every other move, every move of a marking tool or a radius mill (whose steps have kernels of
// their own), and a vertical arc the kernel hands back, is stepped with trunc(L / pitch + 0.99)
// steps. It is a checking run: no optimised output, cutting data,
// load-limit check or log, required values, or detailed interference log; its findings pause or
// end it and go to the short log "interference.txt".
#include <climits>
#include <cmath>
#include <cstring>

#include "cutting/cut.h"
#include "cutting/height_queries.h"
#include "cutting/sweep.h"
#include "definitions/controller.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "runs/run.h"
#include "runs/run_checks.h"
#include "runs/run_high_speed.h"
#include "runs/run_internal.h"
#include "runs/run_messages.h"
#include "runs/run_sync.h"
#include "shell/files.h"
#include "shell/progress.h"
#include "shell/pump.h"
#include "view/run_drawing.h"
#include "view/view_state.h"
#include "work/backup.h"
#include "work/work_model.h"

static int mode_of(int command_id) { return command_id - RUN_COMMAND_HIGH_SPEED_BASE; }

// Fresh set-up; STAGE_RETURN when the run does not start.
static int run_high_speed_prepare(int id) {
  g_run.hide_rapid_paths = run_shift_held();
  if (g_run_window.stop_view_spin) g_run_window.stop_view_spin();
  run_begin_error_log();
  g_run.error_code = 0;
  g_run.pause_request = 0;
  g_run.wait_flag = 0;
  g_run.aborted = 0;
  g_run.steps = 0, g_run.cut_steps = 0;
  g_run.sync_result = SYNC_GO_ON;
  g_run.sync_barriers = 0;
  g_run.sound_state = RUN_SOUND_CUT;
  double pitch = g_work.move_pitch;
  if (!std::isfinite(pitch) || !(pitch > 0.0)) {
    run_report_error(g_run_window.window, g_run.log_errors, g_nc_path, RUN_ERROR_BAD_PITCH);
    return STAGE_RETURN;
  }
  if (g_run_settings.progress_bar)
    app_open_progress(g_run_window.window, PROGRESS_FILE_SIZE, 0, g_nc_path, "加工状況", "Cutting");
  work_save_backup();
  g_run.mode = mode_of(id);
  nc_set_run_rules(1, 0);
  g_cut_frame.path_run = 0;
  if (run_open_nc_input() == STAGE_FINISH) return STAGE_FINISH;
  // The program may have been edited since it was selected: the pre-scan reads it anew (and
  // returns at once when it has not changed).
  if (g_controller.subprograms_in_memory) nc_prescan_program();
  run_start_at_current_position();
  // No cutting pool: a whole move is one call of the kernel with the interpreter's blocks between
  // two of them, so that the workers would spin through the run for little gain.
  g_run.redraw_counter = 0;
  memcpy(g_prev_tool_position, g_nc_modal.current_position, sizeof g_prev_tool_position);
  run_prepare_resume();  // no increments of an earlier move
  return STAGE_LOOP_HEAD;
}

static int prepare(int id) {
  g_run.high_speed = 1;
  run_set_engine_target();
  run_set_flags(0);
  if (g_run.resume) return run_take_window(run_prepare_resume());
  int next = run_high_speed_prepare(id);
  if (next == STAGE_RETURN) {
    g_run.high_speed = 0;
    g_run.mode = RUN_IDLE;
    run_set_flags(0);
    view_restore_cursor();
    return STAGE_RETURN;
  }
  return run_take_window(next);
}

int run_high_speed_command(void* window, int command_id) {
  int mode = mode_of(command_id);
  if (mode != RUN_SKIP && mode != RUN_RESULT) return 0;
  if (g_run.resume) {
    if (!g_run.high_speed || command_id != run_resume_command_id()) return 0;
  } else if (g_run.mode != RUN_IDLE) {
    return 0;
  }
  if (g_work.state == WORK_NONE || !g_work.heights) return 0;
  return run_enter(window, command_id, prepare);
}

// ---- the whole-move cut ----

int32_t run_high_speed_step_count(double L) {
  if (g_run.z_only_move) return 1;
  double n = std::trunc(L / g_work.move_pitch + 0.99);
  if (!(n < (double)INT_MAX)) return 0;
  return n < 1.0 ? 1 : (int32_t)n;
}

int run_high_speed_sweeps(const NcMove* mv) {
  int kind = g_active_tool.tool.kind;
  // A marking tool scribes and a radius mill's recessed centre stands above its ring: the
  // engine cuts their steps with kernels of their own, which the swept surface does not follow.
  if (kind == TOOL_KIND_KEGAKI || kind == TOOL_KIND_RADIUS) return 0;
  int ball = kind == TOOL_KIND_BALL;
  if (mv->kind == NC_RAPID || mv->kind == NC_LINEAR)
    return !g_run.z_only_move && (mv->exec_start[2] == mv->exec_end[2] || ball);
  if (mv->kind != NC_ARC_CW && mv->kind != NC_ARC_CCW) return 0;
  int n = g_nc_modal.plane_axes[2];
  if (n < 0 || n > 2) return 0;
  // An arc of a tilted plane does not lie in the plane of its axis slots.
  if (g_nc_modal.rotation_mode != ROTATION_OFF && mv->arc_normal[n] != 1.0) return 0;
  return (n == 2 || ball) && mv->exec_start[n] == mv->exec_end[n];
}

static void take_move(CutSweepMove* s, const NcMove* mv) {
  memset(s, 0, sizeof *s);
  s->kind = mv->kind;
  memcpy(s->start, mv->exec_start, sizeof s->start);
  memcpy(s->end, mv->exec_end, sizeof s->end);
  memcpy(s->centre, mv->exec_centre, sizeof s->centre);
  s->start_radius = mv->start_radius;
  s->end_radius = mv->end_radius;
  memcpy(s->start_vector, mv->start_vector, sizeof s->start_vector);
  memcpy(s->end_vector, mv->end_vector, sizeof s->end_vector);
  s->sweep = mv->sweep;
  memcpy(s->plane_axes, g_nc_modal.plane_axes, sizeof s->plane_axes);
}

// The kernel normalises a negative radius in the move; the run goes on with those values.
static void give_back_radii(NcMove* mv, const CutSweepMove* s) {
  mv->start_radius = s->start_radius;
  mv->end_radius = s->end_radius;
  memcpy(mv->start_vector, s->start_vector, sizeof mv->start_vector);
  memcpy(mv->end_vector, s->end_vector, sizeof mv->end_vector);
}

int run_high_speed_sweep(void) {
  NcMove* mv = &g_nc_move;
  if (!run_high_speed_sweeps(mv)) return STAGE_INTERPOLATE;
  memcpy(g_prev_tool_position, mv->exec_start, sizeof g_prev_tool_position);
  if (g_run.pump_messages) app_pump_messages();
  CutStepRequest rq;
  run_fill_request(&rq, 1);
  CutSweepMove s;
  take_move(&s, mv);
  int rc = cut_sweep_move(&rq, &s);
  if (mv->kind == NC_ARC_CW || mv->kind == NC_ARC_CCW) give_back_radii(mv, &s);
  if (rc == CUT_SWEEP_STEP_IT) return STAGE_INTERPOLATE;
  g_run.steps++;
  if (g_cut_result.cut) g_run.cut_steps++;
  if (g_cut_result.work_state == WORK_MODIFIED) work_set_modified();
  run_step_sound();
  if (g_run.mode == RUN_SKIP) {
    run_draw_step();
    if (g_run.sound_state == RUN_SOUND_ALARM && run_record_pause_interference()) return STAGE_FINISH;
    if (g_run_settings.sync_mode == RUN_SYNC_OFF && run_key_pressed(g_run_settings.escape_key)) {
      run_abort();
      return STAGE_FINISH;
    }
    g_run.aborted = 0;
  }
  if (g_run.sound_state == RUN_SOUND_ALARM && run_record_pause_interference()) return STAGE_FINISH;
  if (g_interference.state == INTERFERENCE_PENDING) run_write_interference_report();
  return STAGE_BACK_EDGE;
}
