// run_engine.cpp - the machining run as a resumable state machine.
//
// One call of run_machining_command drives the machine from its entry state until it reaches
// PAUSED (the run waits, TIMER_PAUSED_RUN is started and the call returns to the message loop)
// or FINISH (the run is over). Every state is a function that returns the next state; whatever
// must survive a pause lives in g_run, in the interpreter (which holds the fetched line) and in
// s_move, never on the C stack. A run pauses only between blocks, before the held line.
//
//   PREPARE ----> LOOP_HEAD ---------------> FETCH ----------------------> CLASSIFY
//      |  resume      |  stop wanted                                         |  |  |
//      v              v                                                      |  |  v
//   RESUME        STOP_TEST --(no stop)-----------------------------------> +  |  SETUP
//      |              |  stop                                                  |   |   |
//      |              v                                                        |   |   v
//      |           PAUSED  (return; a resumer posts 32773 + mode)              |   |  INTERPOLATE
//      +-------------------------------------------------------------> CLASSIFY   |   |
//                                                                                 v   v
//   BACK_EDGE <---- END_BLOCK <-------------------------------------------------- (block done)
//      |  NcEndState below 2: LOOP_HEAD; else FINISH
//   FINISH: end of run, error code, files closed, g_run back to idle.
//
// CLASSIFY, SETUP and INTERPOLATE may skip the block (BACK_EDGE) or end the run (FINISH).
// INTERPOLATE cuts the whole move in one state: a move is never split by a pause.
// Every transition, as the stage table below holds them (RETURN: the call returns):
//   PREPARE      -> LOOP_HEAD, RESUME, FINISH (the NC file cannot be opened), RETURN (no start)
//   LOOP_HEAD    -> FETCH, STOP_TEST, RESUME, FINISH (abort key, partners ended),
//                   PAUSED (waiting for partners)
//   FETCH        -> CLASSIFY
//   STOP_TEST    -> FETCH, CLASSIFY, PAUSED
//   RESUME       -> CLASSIFY, PAUSED (partners still away), FINISH
//   CLASSIFY     -> SETUP, BACK_EDGE, FINISH
//   SETUP        -> INTERPOLATE, END_BLOCK (a NURBS curve stepped, a motionless kind), BACK_EDGE,
//                   FINISH
//   INTERPOLATE  -> END_BLOCK, BACK_EDGE, FINISH
//   END_BLOCK    -> BACK_EDGE
//   BACK_EDGE    -> LOOP_HEAD, FINISH
//   FINISH, PAUSED -> RETURN
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cutting/cut.h"
#include "cutting/height_queries.h"
#include "definitions/controller.h"
#include "definitions/machine.h"
#include "definitions/tools.h"
#include "nc/editor_follow.h"
#include "nc/interpreter.h"
#include "nc/nurbs.h"
#include "nc/report_display.h"
#include "runs/nurbs_steps.h"
#include "runs/opt_output.h"
#include "runs/run.h"
#include "runs/run_checks.h"
#include "runs/run_internal.h"
#include "runs/run_limits.h"
#include "runs/run_messages.h"
#include "runs/run_outputs.h"
#include "runs/run_plugin.h"
#include "runs/run_required.h"
#include "runs/run_sync.h"
#include "shell/files.h"
#include "shell/log.h"
#include "shell/message_file.h"
#include "shell/os.h"
#include "shell/progress.h"
#include "shell/pump.h"
#include "shell/plugins.h"
#include "shell/sounds.h"
#include "view/run_drawing.h"
#include "view/view_state.h"
#include "work/backup.h"
#include "work/work_model.h"

RunState g_run;
RunSettings g_run_settings;
RunBatchRequest g_run_batch = {-1, 0, 0, 0};
int32_t g_exit_code;
RunWindowHooks g_run_window;
RunStepFunction g_run_step_function = cut_step;

enum { VK_TAB = 9, VK_SHIFT = 16, MARKING_TOOL = 99, PAUSE_TIMER_MS = 500, WAIT_TIMER_MS = 100 };
enum ToolChangeCase { CHANGE_WAIT2_PAIR = 1, CHANGE_NOW = 2 };

// The move being stepped (per move; nothing of it is needed after a pause).
struct RunMove {
  double delta[3];
  double d[3];         // increments along the plane's first, second and normal axis
  double d_theta;
  int32_t steps;       // n
  int32_t command_id;  // the command that entered the run
  int32_t inside;      // 1 while a call of the machine is executing (the pump may re-enter)
};

static RunMove s_move;

// The engine may leave out the cells its previous step already cut only while nothing else can
// have changed the layers since: the chain breaks at every entry of the run (a pause returns to
// the message loop) and at every visit of the message queue.
static int s_chain;
static uint32_t s_chain_visits;

// ---- drawing at the display's pace ----
//
// A real run cuts thousands of steps a second, and the picture of one step (the changed area
// redrawn into the back buffer, the tool picture, the position panes) costs a hundred times its
// cut under GDI. So the run draws frames, not steps: the kernels' changed rectangle is not reset
// after a step that was not drawn and grows over the steps until the next frame, and a frame
// (that area redrawn, brought to the window with the tool picture in one copy, the position and
// block panes) is drawn when frame_ms (RUN_FRAME_MS, about a display refresh) have passed since the
// last one: as often as the eye can follow. What is owed is always drawn before the run stops (a
// pause, an alarm step, an abort, the end) and before a path is drawn over the picture, so that
// at those moments the window shows the pixels the drawing of every step gave. The single-block
// mode, whose user follows the run block by block, draws every cutting step, and frame_ms 0
// draws every step as it comes. A minimised window draws no frame until the run stops; the
// workers of the cutting pool sleep while a frame is drawn.
//
//   step cut (REAL) --> owed --(frame_ms passed, not minimised)--> frame drawn
//                        +----(pause, alarm, abort, end, path, single block)--^
static uint32_t s_frame_tick;  // when the last frame was drawn
static int s_frame_owed;       // steps or blocks not yet drawn
static int s_rect_drawn = 1;   // the changed rectangle has been drawn: the next step starts anew
static int s_blocks_owed;      // the block panes are owed too

static int hook_minimised(void) { return g_run_window.window_is_minimised ? g_run_window.window_is_minimised() : 0; }

// ---- small services ----

static int hook_key_down(int vk) { return g_run_window.key_down ? g_run_window.key_down(vk) : 0; }
static int hook_foreground(void) {
  return g_run_window.window_is_foreground ? g_run_window.window_is_foreground() : 1;
}
void run_play_sound(int sound) {
  static const int16_t k_plays[][2] = {{SOUND_NONE, SOUND_STOP},   {SOUND_CUTTING1, SOUND_LOOP},
                                       {SOUND_AIRCUT1, SOUND_LOOP}, {SOUND_TOOLCHG, SOUND_WAIT},
                                       {SOUND_POKIN, SOUND_ONCE},   {SOUND_SYSTEM_HAND, SOUND_WAIT}};
  if (!g_run_settings.sound || sound < 0 || sound > RUN_PLAY_SYSTEM_HAND) return;
  app_play_sound(k_plays[sound][0], k_plays[sound][1]);
  // A started sound gets the player's thread a slice before the run goes on.
  if (sound != RUN_PLAY_STOP) app_os_sleep_ms(0);
}
static void hook_sound(int sound) { run_play_sound(sound); }
int run_display_on(void) { return !g_run_batch.unattended; }
static int display_on(void) { return run_display_on(); }
// An unattended batch reads no key at all: nobody is meant to press one, and each read costs a
// round trip to the window server.
int run_key_pressed(int vk) {
  return vk > 0 && !g_run_batch.unattended && hook_foreground() && hook_key_down(vk);
}
int run_shift_held(void) { return !g_run_batch.unattended && hook_key_down(VK_SHIFT); }
static int key_pressed(int vk) { return run_key_pressed(vk); }

// Draws what the steps since the last frame changed: the area into the back buffer and, with
// the tool shown, to the window together with the tool picture (one copy), then the panes.
static void show_block_panes(void);
static void draw_frame(void) {
  s_frame_tick = app_os_tick_ms();
  s_frame_owed = 0;
  s_rect_drawn = 1;
  if (!display_on()) return;
  g_run.frames++;
  cut_pool_rest();  // nothing to cut until the next step
  view_redraw_changed_region(g_run_settings.tool_display);
  if (g_run_settings.tool_display) view_show_tool_at(g_nc_modal.current_position);
  if (g_run.mode != RUN_RESULT) view_show_position_panes(1);
  if (s_blocks_owed) {
    s_blocks_owed = 0;
    show_block_panes();
  }
}

// Draws what is owed, now: before the run stops and before anything is drawn over the picture.
static void run_draw_owed(void) {
  if (s_frame_owed) draw_frame();
}

// A real run on the screen, drawn in frames (frame_ms above 0).
static int paced(void) { return g_run.mode == RUN_REAL && display_on() && g_run_settings.frame_ms > 0; }

// A real run has something to show: a cut step (FRAME_STEP), an alarm step (FRAME_NOW), or a
// position or block (FRAME_PACED). It is drawn now when a frame is due; the single-block mode
// draws every cut step.
enum FrameWhen { FRAME_PACED, FRAME_STEP, FRAME_NOW };
static void owe_frame(int when) {
  s_frame_owed = 1;
  if (when == FRAME_NOW || (when == FRAME_STEP && g_controller.stop_mode == STOP_SINGLE_BLOCK)) {
    draw_frame();
    return;
  }
  if (app_os_tick_ms() - s_frame_tick < (uint32_t)g_run_settings.frame_ms) return;
  if (hook_minimised()) {
    s_frame_tick = app_os_tick_ms();  // looked at again a frame later
    return;
  }
  draw_frame();
}

// The current line without its line end.
static void show_block_panes(void) {
  char text[NC_LINE_SIZE];
  size_t n = strlen(g_nc_line);
  if (n > 0) n--;
  memcpy(text, g_nc_line, n);
  text[n] = 0;
  view_show_block_panes(2, nc_innermost_line(), text);
}

// The block panes of a real run go with its next frame; a skip run shows every block.
static void show_run_block_panes(void) {
  if (paced()) {
    s_blocks_owed = 1;
    owe_frame(FRAME_PACED);
  } else if (g_run.mode == RUN_REAL || g_run.mode == RUN_SKIP) {
    show_block_panes();
  }
}

static int tool_axis(void) {
  int t = g_controller.axis_slots[2];
  return t >= 0 && t <= 2 ? t : 2;
}

static double* position(void) { return g_nc_modal.current_position; }

void run_init_settings(void) {
  RunSettings* s = &g_run_settings;
  *s = RunSettings{};
  s->stop_key = 17;
  s->escape_key = 27;
  s->frame_ms = RUN_FRAME_MS;
  s->path_result = 1;
  s->tool_display = 1;
  s->peak_filter = 1;
  s->progress_bar = 1;
  s->length_type = 1;
  s->rapid_feed_limit = 999999999.0;
  s->mapfile_wait_ms = RUN_MAPFILE_WAIT_MS;
  run_init_output_settings();
}

void run_set_message_pump(int on) { g_run.pump_messages = on ? 1 : 0; }

int run_is_active(void) { return g_run.mode != RUN_IDLE || g_run.resume || s_move.inside; }

int run_resume_command_id(void) {
  if (!g_run.resume) return 0;
  return (g_run.high_speed ? RUN_COMMAND_HIGH_SPEED_BASE : RUN_COMMAND_BASE) + g_run.mode;
}

// ---- set-up ----

static int mode_for_command(int id) {
  switch (id) {
    case RUN_COMMAND_REAL: return RUN_REAL;
    case RUN_COMMAND_SKIP: return RUN_SKIP;
    case RUN_COMMAND_RESULT: return RUN_RESULT;
    case RUN_COMMAND_OPTIMISE: return RUN_RESULT;
    case RUN_COMMAND_TOOL_TIP_PATH: return RUN_TOOL_TIP_PATH;
    case RUN_COMMAND_COMMAND_POINT_PATH: return RUN_COMMAND_POINT_PATH;
    default: return RUN_IDLE;
  }
}

void run_set_engine_target(void) {
  view_set_cursor(VIEW_CURSOR_WAIT);
  WorkModel* w = &g_work;
  cut_set_target(w->heights, w->attrs, w->keep_line_numbers ? w->line_numbers : nullptr, w->nx, w->ny,
                 w->last_ix, w->last_iy, w->cell_area);
}

// The run's progress counts the bytes of the main program's lines against the file's size.
static void open_progress(int id) {
  if (!g_run_settings.progress_bar) return;
  const char* japanese = "加工中";
  const char* english = "Cutting";
  if (id == RUN_COMMAND_TOOL_TIP_PATH) japanese = "工具先端パス表示", english = "Drawing Path";
  else if (id == RUN_COMMAND_COMMAND_POINT_PATH) japanese = "指令点パス表示", english = "Drawing Path";
  else if (id == RUN_COMMAND_OPTIMISE) japanese = "最適化中", english = "Optimizing";
  app_open_progress(g_run_window.window, PROGRESS_FILE_SIZE, 0, g_nc_path, japanese, english);
}

void run_set_flags(int optimise) {
  g_run.optimise_output = optimise;
  g_tool_settings.optimise_output_run = optimise;
  g_tool_settings.high_speed_run = g_run.high_speed;
  def_update_tool_clearances();
}

// A run that cannot start reports why and leaves everything idle.
static int refuse_start(int code) {
  g_run_batch.not_done = 1;
  run_report_error(g_run_window.window, g_run.log_errors, g_nc_path, code);
  view_restore_cursor();
  return STAGE_RETURN;
}

static int move_pitch_usable(void) {
  double p = g_work.move_pitch;
  return std::isfinite(p) && p > 0.0;
}

void run_begin_error_log(void) {
  if (g_run_batch.run_digit > 4) {
    app_open_log();
    char line[NC_PATH_SIZE + 2];
    snprintf(line, sizeof line, "%s\n", g_nc_path);
    if (g_log_file) app_write_log_line(line);
    g_run.log_errors = 1;
  } else {
    g_run.log_errors = 0;
  }
  g_run_batch.run_digit = -1;
}

// The NC file as the run opened it. The run reads it line by line from the open file: another
// program that rewrites it in place meanwhile (an editor saving, a copy from the CAM station)
// gives a cut of no program, a mix of the two or the start of the old one. The size and the
// write time at the run's end tell it.
struct ProgramStamp {
  int taken;
  uint64_t size, time;
};
static ProgramStamp s_program;

static int take_program_stamp(ProgramStamp* p) {
  p->taken = app_os_file_size(g_nc_path, &p->size) && app_os_file_write_time(g_nc_path, &p->time);
  return p->taken;
}

// 1 when the NC file the run opened is not as it was then (changed, or gone); the stamp is used up.
static int program_changed_since_start(void) {
  if (!s_program.taken) return 0;
  s_program.taken = 0;
  ProgramStamp now;
  return !take_program_stamp(&now) || now.size != s_program.size || now.time != s_program.time;
}

int run_open_nc_input(void) {
  // The NC file may have gone since it was selected: the run reports it and ends at once.
  if (g_nc_file) fclose(g_nc_file);
  g_nc_file = app_open_file(g_nc_path, "rb");
  if (!g_nc_file) {
    run_report_error(g_run_window.window, g_run.log_errors, g_nc_path, RUN_ERROR_NO_NC_FILE);
    g_run.aborted = 1;
    g_run.error_code = RUN_ERROR_NO_NC_FILE;
    return STAGE_FINISH;
  }
  take_program_stamp(&s_program);
  nc_set_nc_dir(g_nc_path);
  return STAGE_LOOP_HEAD;
}

void run_start_at_current_position(void) {
  if (g_run_settings.sync_mode == RUN_SYNC_STATES) run_sync_start_run();
  memcpy(g_run.start_position, position(), sizeof g_run.start_position);
  memcpy(g_run.start_work_offset, g_nc_modal.work_offset, sizeof g_run.start_work_offset);
  run_forget_findings();
  nc_reset_modal_state();
  nc_plugin_start_pass();
  run_reset_interference();
}

// Set-up of a new run; STAGE_RETURN when the run does not start.
static int prepare_new_run(int id) {
  if (g_work.state == WORK_NONE || !g_work.heights) return STAGE_RETURN;
  run_set_engine_target();
  g_run.hide_rapid_paths = run_shift_held();
  if (g_run_window.stop_view_spin) g_run_window.stop_view_spin();
  run_begin_error_log();
  g_run.error_code = 0;
  g_run.load_alarm = 0;
  g_run.pause_request = 0;  // a request left by an earlier run never stops this one
  g_run.wait_flag = 0;
  g_run.aborted = 0;
  g_run.steps = 0, g_run.cut_steps = 0;
  g_run.frames = 0;
  g_run.sync_result = SYNC_GO_ON;
  g_run.sync_barriers = 0;
  g_run.high_speed = 0;
  run_set_flags(0);
  g_run.sound_state = RUN_SOUND_CUT;
  if (!move_pitch_usable() && mode_for_command(id) <= RUN_RESULT) return refuse_start(RUN_ERROR_BAD_PITCH);
  g_run.mode = mode_for_command(id);
  open_progress(id);
  if (g_run.mode <= RUN_RESULT) work_save_backup();
  if (id == RUN_COMMAND_OPTIMISE) {
    g_run.g92_pending = 1;
    run_set_flags(1);
  }
  // Skip and result runs drill pecks in one feed, except for the optimised output, which must
  // keep every peck of the program.
  nc_set_run_rules((g_run.mode == RUN_SKIP || g_run.mode == RUN_RESULT) && !g_run.optimise_output,
                   g_run.mode >= RUN_TOOL_TIP_PATH);
  g_cut_frame.path_run = g_run.mode >= RUN_TOOL_TIP_PATH;
  if (run_required_values_wanted()) run_open_required_value_file();
  if (run_open_nc_input() == STAGE_FINISH) return STAGE_FINISH;
  if (g_controller.subprograms_in_memory) nc_prescan_program();
  run_start_at_current_position();
  cut_start_pool();
  g_run.redraw_counter = 0;
  run_close_limit_log(0);
  g_limit_log.records = 0;
  run_open_limit_log(g_current_tool);
  if (g_run.optimise_output) run_open_output_files();
  memcpy(g_prev_tool_position, position(), sizeof g_prev_tool_position);
  memset(&s_move.d, 0, sizeof s_move.d);
  return STAGE_LOOP_HEAD;
}

// The run is paused at the barrier because its partners have not all come (wait_flag is set
// with it): the paused-run timer resumes it once they have, the abort key and the ESC pane
// abandon it. It lives here, not in g_run, as the wait of the SYNC barrier only.
static int s_sync_waiting;

int run_take_window(int next) {
  s_rect_drawn = 1;  // the picture is whole again: a paint or the pause drew it
  s_frame_owed = s_blocks_owed = 0;
  view_set_run_display(g_run_batch.no_display, 1, g_run.sound_state == RUN_SOUND_ALARM);
  view_set_run_paths(g_run.hide_rapid_paths, g_run.mode == RUN_COMMAND_POINT_PATH);
  if (!g_run_batch.unattended && g_run_settings.sync_mode == RUN_SYNC_OFF && g_run_window.bring_to_front)
    g_run_window.bring_to_front();
  if (display_on()) view_begin_draw(g_run_window.window);
  // A run paused before its end for its partners passes that last barrier first.
  if (g_nc_modal.end_state >= NC_ENDED && !s_sync_waiting) return STAGE_FINISH;
  return next;
}

int run_prepare_resume(void) {
  memset(&s_move.d, 0, sizeof s_move.d);
  return STAGE_RESUME;
}

static int run_prepare(int id) {
  if (g_run.resume) {
    run_set_engine_target();
    if (g_nc_editor.resumed) g_nc_editor.resumed(g_nc_modal.shown_line, (int)g_progress.counter);
    return run_take_window(run_prepare_resume());
  }
  int next = prepare_new_run(id);
  if (next == STAGE_RETURN) return next;
  return run_take_window(next);
}

// ---- loop head ----

static void full_redraw(void) {
  view_project_grid();
  view_render_back_buffer();
  view_copy_back_buffer();
}

static void request_pause_for_stop(void) {
  if (g_run.optimise_output || g_run.log_errors) return;
  g_cut_result.stop_hit = 0;
  g_cut_stop_cell.hit = 0;
  g_run.pause_request = 1;
}

// Creates the marker of wait entry i without truncating a file of that name; the name must be a
// plain file name. A marker that cannot be made does not hold the run.
static void run_write_wait_marker(int i) {
  const char* name = g_controller.wait_files[i];
  if (!name[0] || strpbrk(name, "\\/:") || strstr(name, "..")) return;
  if (!app_os_file_exists(name)) {
    // Made new only: a file another copy made in the meantime is never opened or truncated.
    FILE* f = app_os_create_new(name, "w");
    if (!f && !app_os_file_exists(name)) return;
    if (f) fclose(f);
  }
  g_run.wait_entry = i;
  g_run.wait_flag = 1;
  g_run.pause_request = 1;
}

static void check_wait_codes(void) {
  if (g_controller.wait_count <= 0 || g_run.optimise_output || g_run.log_errors || g_run_batch.unattended) return;
  for (int i = 0; i < g_controller.wait_count && i < CTL_MAX_WAIT_CODES; i++) {
    if (g_controller.wait_codes[i] != g_nc_modal.last_m) continue;
    run_write_wait_marker(i);
    return;
  }
}

// An unattended run never waits for a person at a stop.
static int run_may_pause(void) { return !g_run.optimise_output && !g_run.log_errors && !g_run_batch.unattended; }

void run_abort(void) {
  hook_sound(RUN_PLAY_STOP);
  g_run.aborted = 1;
  if (g_run.log_errors) g_exit_code = -1;
}

// The interpreter still owes moves of the current block: no stop before them.
static int block_owes_moves(void) {
  return g_nc_cycle_points.count > 0 || g_nc_z_queue.count > 0 || g_nc_rapid_path.count > 0 ||
         nc_lookahead_pending() || g_nc_modal.return_leg == 1;
}

static int poll_block_requests(void) {
  if (g_run.mode != RUN_REAL && g_run.mode != RUN_SKIP && g_run.mode != RUN_RESULT) return 0;
  if (key_pressed(VK_TAB)) {
    view_draw_info_panel();
    full_redraw();
  }
  int n = g_run_settings.sync_display;
  if (n > 0 && (g_run.mode == RUN_REAL || g_run.mode == RUN_SKIP) && ++g_run.redraw_counter >= n) {
    g_run.redraw_counter = 0;
    full_redraw();
  }
  if (!g_run.log_errors && g_run_settings.sync_mode == RUN_SYNC_OFF && key_pressed(g_run_settings.stop_key)) {
    g_run.pause_request = 1;
    return 0;
  }
  if (g_nc_modal.block_stop && g_controller.radius_check_stop) {
    request_pause_for_stop();
    return 0;
  }
  if (g_interference.state != INTERFERENCE_NONE) {
    request_pause_for_stop();
    return 0;
  }
  if (g_cut_result.stop_hit) {
    g_cut_result.stop_hit = 0;
    g_cut_stop_cell.hit = 0;
    g_run.pause_request = 1;
    return 0;
  }
  check_wait_codes();
  return 0;
}

// ---- synchronisation ----

static int sync_states_on(void) { return g_run_settings.sync_mode == RUN_SYNC_STATES && g_run_sync.states; }
static int mapfile_on(void) {
  return g_run_settings.sync_mode == RUN_SYNC_MAPFILE && g_run_sync.mapfile && !g_run.optimise_output;
}

// This copy waits at a barrier that a partner holds, or was let through it while paused.
static int sync_slot_waits(void) {
  if (!sync_states_on()) return 0;
  uint8_t s = g_run_sync.states[g_run_sync.slot];
  return s == SYNC_HELD || s == SYNC_RELEASED;
}

// A window run waits this long in the barrier before it pauses there: the thread goes back to
// its messages, the screen says the run waits for a partner.
enum { SYNC_SPIN_MS = 50 };

static int partner_paces(void) { return g_run_settings.sync_mode == RUN_SYNC_MAPFILE || s_sync_waiting; }

// Another copy's run ended: this one ends too, and says so (a batch run exits non-zero).
static int sync_ended(void) {
  g_run.sync_result = SYNC_END;
  run_abort();  // with -X5 to -X7 the program's exit code becomes -1
  app_log_once(g_run_batch.unattended || g_english_ui ? "The run was ended by another synchronised copy.\n"
                                                      : "同期している他のプログラムの終了で加工を終了しました。\n");
  return STAGE_FINISH;
}

static int mapfile_line(int owed);

// The partners have not all come in time: the run pauses before the block it is about to run
// (fetched and held here unless a resumed run holds it already), or before its end when the
// program has no block left, waiting for them. A run that cannot pause logs why first; the
// batch then abandons it (exit code 7).
static int pause_for_partners(int may_pause) {
  int at_end = 0;
  if (!g_run.resume) {
    int owed = block_owes_moves();
    if (nc_fetch_block()) {
      nc_hold_line();
      mapfile_line(owed);
    } else {
      at_end = 1;  // resumed, the next move is the end
    }
    g_run.resume = 1;
  }
  if (!may_pause) {
    int en = g_run_batch.unattended || g_english_ui;
    double seconds = g_run_settings.mapfile_wait_ms / 1000.0;
    char text[160];
    if (at_end)
      snprintf(text, sizeof text,
               en ? "The other synchronised copies did not reach the end of the program within %g seconds; the run "
                    "stopped there.\n"
                  : "同期している他のプログラムがプログラムの終わりに%g秒以内に到達しなかったため、加工を停止しました。\n",
               seconds);
    else
      snprintf(text, sizeof text,
               en ? "The other synchronised copies did not reach line %d within %g seconds; the run stopped there.\n"
                  : "同期している他のプログラムが%d行目に%g秒以内に到達しなかったため、加工を停止しました。\n",
               mapfile_line(1), seconds);
    app_log_once(text);
  }
  g_run.wait_flag = 1;
  s_sync_waiting = 1;
  return STAGE_PAUSED;
}

// The barrier before a block. A hold pauses a run that may pause; an unattended one waits in
// the barrier until the partner lets go. Partners that do not come (one died, or never started)
// are waited for SYNC_SPIN_MS in a window run, mapfile_wait_ms in one that cannot pause; then
// the run pauses there (pause_for_partners). The abort key leaves the barrier too: the run
// ends, and with it the others at their next barrier. Returns the next stage, or -1 to go on.
static int pass_barrier(int may_pause) {
  int r;
  uint32_t since = app_os_tick_ms();
  uint32_t bound = may_pause ? (uint32_t)SYNC_SPIN_MS : (uint32_t)g_run_settings.mapfile_wait_ms;
  for (unsigned pass = 1;; pass++) {
    r = run_sync_step();
    if (r == SYNC_HOLD && !may_pause) r = -1;
    if (r >= 0) break;
    if (pass % 256 == 0 && key_pressed(g_run_settings.escape_key)) {
      run_abort();
      return STAGE_FINISH;
    }
    // A window run looks at the abort key a few times before it pauses.
    if (pass % 64 == 0 && (!may_pause || pass >= 1024) && app_os_tick_ms() - since >= bound)
      return pause_for_partners(may_pause);
    app_os_sleep_ms(0);
  }
  g_run.sync_result = r;
  if (r == SYNC_END) return sync_ended();
  if (r == SYNC_HOLD) {
    g_run.pause_request = 1;
    return STAGE_STOP_TEST;
  }
  g_run.sync_barriers++;
  return -1;
}

// The main line the partner sees: that of the block about to run. While the interpreter still
// owes moves of the current block (a canned cycle's points, a return's second leg) that block
// runs next, though an earlier stop test may already have read and held the following line.
static int s_mapfile_line;

static int mapfile_line(int owed) {
  if (!owed) s_mapfile_line = g_nc_modal.main_line;
  return s_mapfile_line;
}

// The partner did not release the held block in time: the log says so, and the run stays
// paused at that block, still waiting for the release (the batch abandons it, exit code 7).
static int mapfile_gave_up(int line) {
  char text[160];
  snprintf(text, sizeof text,
           g_run_batch.unattended || g_english_ui
               ? "The synchronisation partner did not release line %d within %g seconds; the run stopped there.\n"
               : "同期相手が%d行目のブロックを%g秒以内に解放しなかったため、加工を停止しました。\n",
           line, g_run_settings.mapfile_wait_ms / 1000.0);
  app_log_once(text);
  g_run.wait_flag = 1;
  return STAGE_PAUSED;
}

// An unattended MAPFILE run holds the block here until the partner releases it, for
// mapfile_wait_ms at most.
static int mapfile_wait_unattended(void) {
  g_run.wait_flag = 0;
  g_run.pause_request = 0;
  int owed = block_owes_moves();
  if (!nc_fetch_block()) return STAGE_FETCH;
  g_run.resume = 1;
  nc_hold_line();
  int line = mapfile_line(owed);
  run_mapfile_publish(line, position());
  uint32_t since = app_os_tick_ms();
  while (!run_mapfile_released()) {
    if (app_os_tick_ms() - since >= (uint32_t)g_run_settings.mapfile_wait_ms) return mapfile_gave_up(line);
    app_os_sleep_ms(1);
  }
  nc_next_move();
  g_run.resume = 0;
  return STAGE_CLASSIFY;
}

static int run_poll_stop_requests(void) {
  if (g_run.resume) return STAGE_RESUME;
  if (sync_states_on()) {
    int next = pass_barrier(run_may_pause());
    if (next >= 0) return next;
  }
  if (mapfile_on()) {
    g_run.wait_flag = 1;
    g_run.pause_request = 1;
  }
  if (g_run.mode >= RUN_RESULT && g_run_settings.sync_mode == RUN_SYNC_OFF &&
      key_pressed(g_run_settings.escape_key)) {
    run_abort();
    return STAGE_FINISH;
  }
  poll_block_requests();
  int wants_stop = g_run.pause_request || (g_controller.stop_mode != 0 && !block_owes_moves());
  return wants_stop ? STAGE_STOP_TEST : STAGE_FETCH;
}

static int run_fetch_block(void) {
  nc_next_move();
  show_run_block_panes();
  return STAGE_CLASSIFY;
}


static int run_stop_and_wait(void) {
  if (!run_may_pause() && g_run.wait_flag && mapfile_on()) return mapfile_wait_unattended();
  if (!run_may_pause()) {
    g_run.wait_flag = 0;
    if (!g_run.optimise_output) g_run.pause_request = 0;
    return STAGE_FETCH;
  }
  if (g_controller.lookahead_blocks > 0 && nc_lookahead_pending()) return STAGE_FETCH;
  // The text has ended: the interpreter still hands out what it owes (a canned cycle's points)
  // and then the end.
  int owed = block_owes_moves();
  if (!nc_fetch_block()) return STAGE_FETCH;
  g_run.resume = 1;
  nc_hold_line();
  int stop = nc_should_stop_here(g_run.pause_request);
  g_run.pause_request = 0;
  if (stop && g_run.wait_flag && mapfile_on()) run_mapfile_publish(mapfile_line(owed), position());
  if (!stop) {
    g_run.wait_flag = 0;
    nc_next_move();
    g_run.resume = 0;
    show_run_block_panes();
    return STAGE_CLASSIFY;
  }
  return STAGE_PAUSED;
}

static int stage_paused(void) {
  s_blocks_owed = 0;  // the pause shows the held block itself
  run_draw_owed();
  cut_pool_rest();  // the workers sleep through the pause
  if (g_run_window.stopping) g_run_window.stopping();
  if (display_on()) {
    view_end_draw(g_run_window.window);
    view_begin_draw(g_run_window.window);
    show_block_panes();
    view_end_draw(g_run_window.window);
  }
  if (g_run.high_speed && g_run.mode == RUN_SKIP) {
    // The skip run's picture is up to date: only the tool and the triad are drawn again.
    if (!partner_paces() && g_run_window.disable_menus) g_run_window.disable_menus();
    if (display_on()) {
      view_begin_draw(g_run_window.window);
      if (g_run_settings.tool_display) view_show_tool_at(position());
      view_draw_axis_triad();
      view_end_draw(g_run_window.window);
    }
    view_restore_cursor();
  } else if (!partner_paces()) {
    if (g_run_window.disable_menus) g_run_window.disable_menus();
    view_project_grid();
    view_request_full_render();
    if (g_run_window.invalidate_and_update) g_run_window.invalidate_and_update();
    view_restore_cursor();
  } else if (g_run.high_speed) {
    view_restore_cursor();
  }
  if (g_run.sound_state != RUN_SOUND_IDLE && g_run.mode < RUN_RESULT) {
    if (g_run.sound_state == RUN_SOUND_CUT) hook_sound(RUN_PLAY_AIRCUT);
    g_run.sound_state = RUN_SOUND_IDLE;
  }
  view_set_run_display(g_run_batch.no_display, 0, 0);
  int ms = PAUSE_TIMER_MS;
  if (g_run.wait_flag) ms = partner_paces() ? 0 : WAIT_TIMER_MS;
  if (sync_slot_waits()) ms = WAIT_TIMER_MS;  // a held copy goes on soon after the partner lets go
  if (g_run_window.start_pause_timer) g_run_window.start_pause_timer(ms);
  if (g_run_window.update_caption) g_run_window.update_caption();
  return STAGE_RETURN;
}

static int run_resume(void) {
  g_run.mode = s_move.command_id - (g_run.high_speed ? RUN_COMMAND_HIGH_SPEED_BASE : RUN_COMMAND_BASE);
  // A held copy, or one that waited for its partners, enters the barrier again before the held
  // block; held once more, or its partners still not there, it pauses again on the same block.
  if (s_sync_waiting || sync_slot_waits()) {
    s_sync_waiting = 0;
    g_run.wait_flag = 0;
    int next = pass_barrier(run_may_pause());
    if (next == STAGE_FINISH || next == STAGE_PAUSED) return next;
    if (next == STAGE_STOP_TEST) {
      g_run.pause_request = 0;
      return STAGE_PAUSED;
    }
  }
  if (g_run_settings.sync_mode == RUN_SYNC_OFF && g_run_window.enable_menus) g_run_window.enable_menus();
  g_run.wait_flag = 0;
  nc_next_move();
  g_run.resume = 0;
  show_run_block_panes();
  if (g_run_settings.sync_mode == RUN_SYNC_OFF && g_run_window.update_caption) g_run_window.update_caption();
  return STAGE_CLASSIFY;
}

// ---- block classification and tool change ----

static void repaint_tool_window(int request) {
  if (g_run_window.repaint_tool_window) g_run_window.repaint_tool_window(request);
}

static void focus_main_window(void) {
  if (!g_run_batch.unattended && g_run_window.focus) g_run_window.focus();
}

static void change_tool(int t, int change_case, int requested) {
  if (!g_run.high_speed) run_write_limit_tool(t);
  if (g_run.optimise_output) run_output_tool_change(t);
  if (change_case == CHANGE_NOW) g_shown_tool = t;
  run_write_required_value_line(0, 0);
  if (g_run.mode < RUN_RESULT) {
    if (g_run_settings.sound) {
      repaint_tool_window(change_case == CHANGE_NOW ? 2 : 1);
      hook_sound(RUN_PLAY_STOP);
      hook_sound(RUN_PLAY_TOOLCHG);
      hook_sound(RUN_PLAY_AIRCUT);
    }
    g_run.sound_state = RUN_SOUND_IDLE;
  }
  g_current_tool = t;
  (void)def_activate_cutting_tool(t);  // a tool change is requested only for a defined slot
  if (change_case == CHANGE_WAIT2_PAIR) g_shown_tool = requested;
  repaint_tool_window(0);
  focus_main_window();
}

static void handle_tool_request(void) {
  int tool, requested;
  switch (run_take_tool_request(&tool, &requested)) {
    case RUN_TOOL_PAIR: change_tool(tool, CHANGE_WAIT2_PAIR, requested); break;
    case RUN_TOOL_NOW: change_tool(tool, CHANGE_NOW, requested); break;
    case RUN_TOOL_PREPARE:
      g_shown_tool = requested;
      repaint_tool_window(2);
      focus_main_window();
      break;
    default: break;
  }
}

static int motionless(void) {
  const NcMove* mv = &g_nc_move;
  if (mv->kind == NC_RAPID || mv->kind == NC_LINEAR) return !g_nc_modal.axis_moved;
  if (mv->kind == NC_ARC_CW || mv->kind == NC_ARC_CCW) return mv->arc_length == 0.0;
  return 0;
}

static int run_classify_block(void) {
  NcModalState* m = &g_nc_modal;
  if (m->error > 0) {
    g_run.aborted = 1;
    return STAGE_FINISH;
  }
  g_cut_result.direction = CUT_NO_DIRECTION;
  if (!m->start_code_seen || m->start_code_block) return STAGE_BACK_EDGE;
  if (g_controller.lookahead_blocks > 0 && nc_block_is_deferred()) return STAGE_BACK_EDGE;
  handle_tool_request();
  if (m->last_g == 92) {
    g_run.g92_pending = 0;
    if (g_run.optimise_output) run_output_g92();
    return STAGE_BACK_EDGE;
  }
  if (m->last_g == 68) return STAGE_BACK_EDGE;
  if (m->rotation_mode == ROTATION_ACTIVE && motionless()) return STAGE_BACK_EDGE;
  if (m->length_cancel_state == 2) m->length_cancel_state = 0;
  nc_resolve_move();
  return STAGE_SETUP;
}

// ---- block set-up ----

static void show_tool_at_end(void) {
  if (!g_run_settings.tool_display || g_run.mode >= RUN_RESULT) return;
  if (paced() && !g_run.high_speed) {
    owe_frame(FRAME_PACED);  // the frame draws the tool where it stands
    return;
  }
  view_show_tool_at(g_nc_move.exec_end);
}

// Sound rule of a move that cannot cut.
static void sound_above_work(void) {
  int rapid = g_nc_move.kind == NC_RAPID;
  if (g_run.sound_state == RUN_SOUND_CUT && g_run.mode < RUN_RESULT) hook_sound(RUN_PLAY_AIRCUT);
  g_run.sound_state = rapid ? RUN_SOUND_IDLE : RUN_SOUND_AIR;
}

static int move_above_work(void) {
  if (paced() && !g_run.high_speed) owe_frame(FRAME_PACED);
  else if (g_run.mode != RUN_RESULT && !g_run.high_speed) view_show_position_panes(1);
  g_cut_result.cut = 0;
  if (g_run.optimise_output) run_output_step(0, 1);
  sound_above_work();
  show_tool_at_end();
  return STAGE_BACK_EDGE;
}

// The pens of a path-only run: the control path, or the tool-tip path in the reader plug-in's
// colour of the record's path type when it declared one.
static int path_pens(void) {
  if (g_run.mode != RUN_TOOL_TIP_PATH) return VIEW_PENS_CONTROL;
  int pens = g_nc_reader_plugin_active ? view_reader_path_pens(g_active_reader_plugin, g_nc_plugin_record.path_type) : -1;
  return pens >= 0 ? pens : VIEW_PENS_TOP;
}

// Path display of the block in the modes that draw paths; STAGE_SETUP to go on cutting.
static int path_display(void) {
  if (g_run.mode == RUN_RESULT) {
    if (g_run_settings.path_result && display_on()) view_draw_block_path(VIEW_PENS_CUT);
    return STAGE_SETUP;
  }
  if (display_on()) view_draw_block_path(path_pens());
  if (g_nc_move.kind == NC_NURBS) g_nc_move.kind = NC_RAPID;
  return STAGE_BACK_EDGE;
}

// A NURBS curve is stepped by nurbs_steps.cpp, each step by run_cut_curve_step below.
static int nurbs_block(void) {
  memcpy(g_cut_frame.work_offset, g_nc_modal.work_offset, sizeof g_cut_frame.work_offset);
  return run_step_nurbs_block() ? STAGE_FINISH : STAGE_END_BLOCK;
}

static int run_setup_block(void) {
  NcMove* mv = &g_nc_move;
  NcModalState* m = &g_nc_modal;
  if (g_run_settings.progress_bar && g_nc_levels.level == 0) {
    app_add_progress((uint32_t)strlen(g_nc_line));
    app_update_progress();
  }
  if (g_run.pump_messages) app_pump_messages();
  app_log_flush_due();
  if (g_run.optimise_output) run_output_tms_line(m->t_word, m->last_m, m->s_word);
  for (int a = 0; a < 3; a++) s_move.delta[a] = mv->exec_end[a] - mv->exec_start[a];
  const double* d = s_move.delta;
  int line_move = mv->kind == NC_RAPID || mv->kind == NC_LINEAR;
  g_run.z_only_move = 0;
  if (line_move && !m->machine_coords_block && m->return_leg != 2 && d[0] == 0.0 && d[1] == 0.0) {
    if (d[2] == 0.0) {
      show_tool_at_end();
      return STAGE_BACK_EDGE;
    }
    g_run.z_only_move = 1;
  }
  if ((mv->kind == NC_ARC_CW || mv->kind == NC_ARC_CCW) && mv->arc_length == 0.0) return STAGE_BACK_EDGE;
  memcpy(position(), mv->exec_end, sizeof mv->exec_end);
  g_run.tool_moved = 1;
  if (m->error > 0) {
    g_run.aborted = 1;
    return STAGE_FINISH;
  }
  if (g_run.mode >= RUN_RESULT && path_display() == STAGE_BACK_EDGE) return STAGE_BACK_EDGE;
  if (g_run.mode < RUN_RESULT && g_run_settings.path_start && display_on()) {
    run_draw_owed();  // the path goes over the picture as it is now
    view_draw_block_path(VIEW_PENS_CUT);
  }
  g_cut_peak_filter.active = 0;
  if (mv->kind == NC_NURBS) return nurbs_block();
  if (nc_is_motionless(mv->kind)) return STAGE_END_BLOCK;  // motionless kinds are not stepped
  if (g_run_settings.ignore_g00 && mv->kind == NC_RAPID) return STAGE_BACK_EDGE;
  int t = tool_axis();
  double shift = (double)g_active_tool.shift;
  memcpy(mv->tip_start, mv->exec_start, sizeof mv->tip_start);
  memcpy(mv->tip_end, mv->exec_end, sizeof mv->tip_end);
  mv->tip_start[t] += m->work_offset[t] - shift;
  mv->tip_end[t] += m->work_offset[t] - shift;
  memcpy(g_cut_frame.work_offset, m->work_offset, sizeof g_cut_frame.work_offset);
  if (g_run.high_speed && g_run.mode != RUN_RESULT) view_show_position_panes(1);
  if (g_run.z_only_move && d[2] > 0.0) return move_above_work();
  int xy_arc = (mv->kind == NC_ARC_CW || mv->kind == NC_ARC_CCW) && m->plane_axes[2] == 2;
  if ((line_move || xy_arc) && mv->tip_start[t] > g_work.top_z && mv->tip_end[t] > g_work.top_z &&
      g_active_tool.tool.kind != MARKING_TOOL)
    return move_above_work();
  return STAGE_INTERPOLATE;
}

// ---- interpolation ----

static double move_length(void) {
  const NcMove* mv = &g_nc_move;
  const double* d = s_move.delta;
  if (mv->kind == NC_RAPID || mv->kind == NC_LINEAR) return sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  double normal = d[g_nc_modal.plane_axes[2]];
  double axial = g_nc_modal.rotation_mode == ROTATION_OFF ? normal : mv->axial_length;
  return sqrt(mv->arc_length * mv->arc_length + axial * axial);
}

// Step count n of a move of length L: steps no longer than the move pitch (half the diameter for
// a marking tool). 0 when the count does not fit the step counter.
static int32_t step_count(double L) {
  if (g_run.high_speed) return run_high_speed_step_count(L);
  double n = ceil(L / g_work.move_pitch);
  const ActiveTool* t = &g_active_tool;
  double d = (double)t->tool.diameter;
  if (t->tool.kind == MARKING_TOOL && d > 0.0) {
    double nm = trunc(2.0 * L / d + 0.99);
    if (nm > n) n = nm;
  }
  if (!(n < (double)INT_MAX)) return 0;
  return n < 1.0 ? 1 : (int32_t)n;
}

static void set_increments(void) {
  const NcMove* mv = &g_nc_move;
  const int* ax = g_nc_modal.plane_axes;
  int n = s_move.steps;
  if (mv->kind == NC_RAPID || mv->kind == NC_LINEAR) {
    for (int i = 0; i < 3; i++) s_move.d[i] = s_move.delta[ax[i]] / n;
    // The high-speed run keeps the increment along the normal as a float for lines too.
    if (g_run.high_speed) s_move.d[2] = (double)(float)s_move.d[2];
    return;
  }
  s_move.d_theta = mv->sweep / n;
  if (mv->kind == NC_ARC_CW) s_move.d_theta = -s_move.d_theta;
  s_move.d[2] = (double)(float)(s_move.delta[ax[2]] / n);
}

static void set_peak_filter(void) {
  const NcMove* mv = &g_nc_move;
  if (s_move.steps != 1 || g_run.z_only_move || !g_run_settings.peak_filter || g_run.high_speed ||
      g_active_tool.tool.kind == TOOL_KIND_TAPER_BALL || !(g_run.step_length < 0.2 * g_work.pitch))
    return;
  (void)mv;
  double xy2 = s_move.delta[0] * s_move.delta[0] + s_move.delta[1] * s_move.delta[1];
  g_cut_peak_filter.active = 1;
  g_cut_peak_filter.depth_threshold = 5.0 * g_run.step_length;
  g_cut_peak_filter.xy_step = sqrt(xy2);
  g_cut_peak_filter.volume_scale = xy2 / g_work.cell_area;
}

// Position of step k.
static void step_position(int k, double* p) {
  const NcMove* mv = &g_nc_move;
  int n = s_move.steps;
  if (k == n) {
    memcpy(p, mv->exec_end, 3 * sizeof(double));
    return;
  }
  const int* ax = g_nc_modal.plane_axes;
  if (mv->kind == NC_RAPID || mv->kind == NC_LINEAR) {
    for (int i = 0; i < 3; i++) p[ax[i]] = mv->exec_start[ax[i]] + k * s_move.d[i];
    return;
  }
  double theta = k * s_move.d_theta;
  double f = (double)k / n;
  double r = (1.0 - f) * mv->start_radius + f * mv->end_radius;
  double c = cos(theta), s = sin(theta);
  const double* u = mv->start_vector;
  if (g_nc_modal.rotation_mode == ROTATION_OFF) {
    int a1 = ax[0], a2 = ax[1];
    p[a1] = mv->exec_centre[a1] + r * (c * u[a1] - s * u[a2]);
    p[a2] = mv->exec_centre[a2] + r * (s * u[a1] + c * u[a2]);
    p[ax[2]] = mv->exec_start[ax[2]] + k * s_move.d[2];
    return;
  }
  // Tilted plane: centre + advance along the axis + r times the unit in-plane direction.
  const double* v = mv->start_tangent;
  const double* w = mv->arc_normal;
  double dir[3], len = 0.0;
  for (int i = 0; i < 3; i++) dir[i] = c * u[i] + s * v[i], len += dir[i] * dir[i];
  len = len > 0.0 ? sqrt(len) : 1.0;
  double advance = k * mv->axial_length / n;
  for (int i = 0; i < 3; i++) p[i] = mv->exec_centre[i] + advance * w[i] + r * dir[i] / len;
}

void run_fill_request(CutStepRequest* rq, int k) {
  const WorkModel* w = &g_work;
  const NcModalState* m = &g_nc_modal;
  rq->heights = w->heights;
  rq->attributes = w->attrs;
  rq->lines = w->keep_line_numbers ? w->line_numbers : nullptr;
  rq->nx = w->nx, rq->ny = w->ny, rq->last_ix = w->last_ix, rq->last_iy = w->last_iy;
  rq->pitch = w->pitch;
  rq->cell_area = w->cell_area;
  // A real run draws its frames from the rectangle grown since the last one, a skip run each move
  // from its first step, a result run at its end.
  rq->fresh_rectangle = (g_run.mode == RUN_REAL && (s_rect_drawn || !paced())) || (g_run.mode == RUN_SKIP && k == 1);
  rq->follow_view = g_run.mode == RUN_REAL || g_run.mode == RUN_SKIP;
  rq->dx = s_move.d[0], rq->dy = s_move.d[1], rq->dz = s_move.d[2];
  memcpy(rq->position, m->current_position, sizeof rq->position);
  memcpy(rq->work_offset, m->work_offset, sizeof rq->work_offset);
  rq->move_kind = g_nc_move.kind;
  rq->feed = g_nc_move.feed;
  rq->plane = m->plane;
  rq->nc_level = g_nc_levels.level;
  rq->lines_read = nc_innermost_line();
  rq->executed_line = m->counted_line;
  rq->read_ahead_line = g_nc_move.read_ahead_line;
  rq->block_stop = m->block_stop;
  // The engine's settings, with the checks as the run holds them.
  rq->settings = g_cut_settings.run;
  rq->settings.batch = g_run_batch.unattended;
  rq->settings.arbor_mode = g_checks.arbor_mode;
  rq->settings.rapid_mode = g_checks.rapid_mode;
  rq->settings.length_mode = g_checks.length_mode;
  rq->settings.tip_width_mode = g_checks.tip_width_mode;
  rq->settings.rapid_feedrate = g_run_settings.rapid_feed_limit;
  rq->chained = s_chain && app_pump_visits() == s_chain_visits;
  rq->first_step = k == 1;
}

void run_step_sound(void) {
  const CutStepResult* r = &g_cut_result;
  int loud = g_run.mode < RUN_RESULT;
  if (r->cut || r->contact > 0) {
    // The high-speed run makes no load-limit check: a load alarm of an earlier run is no alarm
    // of its moves (the record itself is left as it is).
    int load_alarm = g_run.load_alarm;
    if (g_run.high_speed) g_run.load_alarm = 0;
    int alarm = run_step_alarm();
    g_run.load_alarm = load_alarm;
    if (alarm) {
      if (g_run.sound_state != RUN_SOUND_ALARM) view_set_run_display(g_run_batch.no_display, 1, 1);
      g_run.sound_state = RUN_SOUND_ALARM;
    } else if (g_run.sound_state != RUN_SOUND_CUT) {
      if (loud) hook_sound(RUN_PLAY_CUTTING);
      g_run.sound_state = RUN_SOUND_CUT;
    }
    return;
  }
  if (g_nc_move.kind != NC_RAPID && g_run.sound_state != RUN_SOUND_AIR) {
    if (loud) hook_sound(RUN_PLAY_AIRCUT);
    g_run.sound_state = RUN_SOUND_AIR;
  } else if (g_nc_move.kind == NC_RAPID && g_run.sound_state != RUN_SOUND_IDLE) {
    if (loud) hook_sound(RUN_PLAY_AIRCUT);
    g_run.sound_state = RUN_SOUND_IDLE;
  }
}

void run_draw_step(void) {
  if (!display_on()) return;
  if (paced()) {
    owe_frame(g_run.sound_state == RUN_SOUND_ALARM ? FRAME_NOW : FRAME_STEP);
    return;
  }
  // With the tool shown the changed area reaches the window with the tool picture's own copy.
  view_redraw_changed_region(g_run_settings.tool_display);
  if (g_run_settings.tool_display) view_show_tool_at(position());
}

// The position panes of a step: with the next frame in a real run.
static void show_step_position(void) {
  if (paced()) owe_frame(FRAME_PACED);
  else if (g_run.mode != RUN_RESULT) view_show_position_panes(0);
}

// The engine's step; a step that lowered or marked a cell leaves the model modified, so that
// the view draws the cut grid instead of the uniform block.
static void take_step(const CutStepRequest* rq) {
  // A refused step cuts nothing and leaves g_cut_result cleared; a tool that cannot cut was
  // logged at its activation.
  (void)g_run_step_function(rq);
  if (g_run.mode == RUN_REAL) s_rect_drawn = 0;
  s_chain = 1;
  s_chain_visits = app_pump_visits();
  g_run.steps++;
  if (g_cut_result.cut) g_run.cut_steps++;
  if (g_cut_result.work_state != WORK_MODIFIED) return;
  int first_cut = g_work.state != WORK_MODIFIED;
  work_set_modified();
  // The uniform block's picture is one face a side, the grid's is its quads: at the first cut the
  // picture is rendered whole as the grid's, so that what the steps redraw fits in pixel for pixel.
  if (first_cut && display_on() && (g_run.mode == RUN_REAL || g_run.mode == RUN_SKIP) && !hook_minimised())
    full_redraw();
}

// One step; 1 when the step loop must end (a stop-set finding or the abort key).
static int run_cut_step(int k) {
  CutStepRequest rq;
  double* p = position();
  if (k == 1) memcpy(g_prev_tool_position, g_nc_move.exec_start, sizeof g_prev_tool_position);
  else memcpy(g_prev_tool_position, p, sizeof g_prev_tool_position);
  step_position(k, p);
  if (g_run.pump_messages) app_pump_messages();
  show_step_position();
  run_fill_request(&rq, k);
  take_step(&rq);
  if (!g_run.optimise_output && !g_run.high_speed && g_nc_move.kind != NC_RAPID && g_cut_result.cut == 1 &&
      run_tool_limit_mode(g_current_tool) != LOAD_LIMIT_NONE)
    run_check_load_limit();
  if (g_run.optimise_output && g_run.step_length > 0.0) {
    g_run.step_area = g_cut_result.volume / g_run.step_length;
    g_run.step_torque = g_cut_result.torque / g_run.step_length;
  }
  if (g_run.optimise_output) run_output_step(g_cut_result.cut || g_cut_result.contact > 0, k);
  run_step_sound();
  int alarm = g_run.sound_state == RUN_SOUND_ALARM;
  if (g_run.mode == RUN_REAL) {
    if (g_run.sound_state == RUN_SOUND_CUT || alarm) run_draw_step();
  } else if (g_run.mode == RUN_SKIP) {
    if (k != s_move.steps && !alarm) return 0;
    run_draw_step();
  }
  if (alarm) {
    if (!g_run.high_speed) {
      if (!g_interference.output.f) run_open_interference2_log();
      if (g_interference.detailed && g_interference.output.f) {
        run_write_interference2_head();
        run_write_interference2_step(k, s_move.steps, p);
      }
    }
    if (run_record_pause_interference()) return 1;
  }
  if ((g_run.mode == RUN_REAL || g_run.mode == RUN_SKIP) && g_run_settings.sync_mode == RUN_SYNC_OFF &&
      key_pressed(g_run_settings.escape_key)) {
    run_abort();
    return 1;
  }
  return 0;
}

// One step of a NURBS curve to the tool position already set (nurbs_steps.cpp): the step of a
// line with the curve's rules for load alarms, drawing and the detailed log.
int run_cut_curve_step(const double* previous, int k, int last) {
  CutStepRequest rq;
  const double* p = position();
  const int* ax = g_nc_modal.plane_axes;
  memcpy(g_prev_tool_position, previous, sizeof g_prev_tool_position);
  if (g_run.pump_messages) app_pump_messages();
  show_step_position();
  run_fill_request(&rq, k);
  rq.dx = p[ax[0]] - previous[ax[0]], rq.dy = p[ax[1]] - previous[ax[1]];
  rq.dz = p[ax[2]] - previous[ax[2]];
  take_step(&rq);
  if (!g_run.optimise_output && !g_run.high_speed && g_cut_result.cut == 1 &&
      run_tool_limit_mode(g_current_tool) != LOAD_LIMIT_NONE)
    run_check_load_limit();
  if (g_run.optimise_output) {
    // The load of a curve step is measured over its own chord (a closed curve's move has none).
    double L = sqrt(rq.dx * rq.dx + rq.dy * rq.dy + rq.dz * rq.dz);
    g_run.step_length = L;
    g_run.step_area = L > 0.0 ? g_cut_result.volume / L : 0.0;
    g_run.step_torque = L > 0.0 ? g_cut_result.torque / L : 0.0;
    run_output_step(g_cut_result.cut || g_cut_result.contact > 0, 1);
  }
  // A load alarm raised on the curve makes alarm steps only from the next line or arc on.
  int load_alarm = g_run.load_alarm;
  g_run.load_alarm = 0;
  run_step_sound();
  g_run.load_alarm = load_alarm;
  int alarm = g_run.sound_state == RUN_SOUND_ALARM;
  if (g_run.mode == RUN_REAL && g_run.sound_state != RUN_SOUND_AIR) run_draw_step();
  else if ((g_run.mode == RUN_REAL || g_run.mode == RUN_SKIP) && (last || alarm)) run_draw_step();
  if (alarm && run_record_pause_interference()) return 1;
  // The high-speed run polls the abort key on a curve only at its drawn steps of a skip run.
  int poll = !g_run.high_speed || (g_run.mode == RUN_SKIP && (last || alarm));
  if (poll && g_run_settings.sync_mode == RUN_SYNC_OFF && key_pressed(g_run_settings.escape_key)) {
    run_abort();
    return 1;
  }
  return 0;
}

static int run_interpolate_block(void) {
  double L = move_length();
  g_run.move_length = L;
  if (L < g_controller.min_move_length) return STAGE_BACK_EDGE;
  if (g_run.high_speed) {
    int next = run_high_speed_sweep();
    if (next != STAGE_INTERPOLATE) return next;
  }
  int32_t n = step_count(L);
  if (n == 0) {
    run_report_error(g_run_window.window, g_run.log_errors, g_nc_path, RUN_ERROR_STEP_COUNT);
    g_run.aborted = 1;
    return STAGE_FINISH;
  }
  s_move.steps = n;
  g_run.step_length = L / n;
  set_increments();
  set_peak_filter();
  for (int k = 1; k <= n; k++)
    if (run_cut_step(k)) break;
  if (g_run.aborted) return STAGE_FINISH;
  if (g_run.sound_state == RUN_SOUND_ALARM)
    return run_record_pause_interference() ? STAGE_FINISH : STAGE_END_BLOCK;
  return STAGE_END_BLOCK;
}

// ---- block end ----

static int run_end_block(void) {
  if (g_interference.state == INTERFERENCE_PENDING) run_write_interference_report();
  return STAGE_BACK_EDGE;
}

static int stage_back_edge(void) {
  return g_nc_modal.end_state < NC_ENDED ? STAGE_LOOP_HEAD : STAGE_FINISH;
}

// ---- end of run ----

static int decide_error_code(void) {
  const CutStepResult* r = &g_cut_result;
  const CheckSettings* c = &g_checks;
  const NcModalState* m = &g_nc_modal;
  int arbor_stop = c->arbor_mode == ARBOR_CHECK_STOP;
  if (r->hit_taper && arbor_stop) return RUN_ERROR_TAPER;
  if (r->hit_attachment && arbor_stop) return RUN_ERROR_ATTACHMENT;
  if (r->hit_arbor && arbor_stop) return RUN_ERROR_ARBOR;
  if (r->over_length && c->length_mode == LIMIT_CHECK_STOP) return RUN_ERROR_OVER_LENGTH;
  if (r->over_chip && c->tip_width_mode == LIMIT_CHECK_STOP) return RUN_ERROR_OVER_CHIP;
  if (c->spindle_mode == SPINDLE_CHECK_STOP && m->spindle == 0 && r->cut) return RUN_ERROR_SPINDLE_STOP;
  int range = c->spindle_mode != SPINDLE_CHECK_OFF && r->cut && c->range_given && m->spindle == 1;
  if (range && c->spindle_min > m->spindle_speed) return RUN_ERROR_SPINDLE_RANGE;
  if (range && c->spindle_max < m->spindle_speed) return RUN_ERROR_SPINDLE_RANGE;
  if (m->error > 0) return m->error + RUN_ERROR_NC_BASE;
  hook_sound(RUN_PLAY_POKIN);
  // The high-speed run has no load alarm; its rapid moves end it only by the rapid check.
  if (g_run.high_speed) return g_nc_move.kind == NC_RAPID ? RUN_ERROR_G00 : RUN_ERROR_RAPID_FEED;
  if (g_nc_move.kind == NC_RAPID && c->rapid_mode == RAPID_CHECK_STOP) return RUN_ERROR_G00;
  if (g_run.load_alarm) return RUN_ERROR_OVER_LOAD;
  return RUN_ERROR_RAPID_FEED;
}

static void restore_start_position(void) {
  memcpy(position(), g_run.start_position, sizeof g_run.start_position);
  memcpy(g_nc_modal.work_offset, g_run.start_work_offset, sizeof g_run.start_work_offset);
  memcpy(g_cut_frame.work_offset, g_run.start_work_offset, sizeof g_cut_frame.work_offset);
}

static void close_nc_input(void) {
  nc_reset_levels();
  nc_plugin_close();
  if (g_nc_file) fclose(g_nc_file);
  g_nc_file = nullptr;
}

static void release_run(void) {
  view_set_run_display(0, 0, 0);
  g_run.mode = RUN_IDLE;
  g_run.aborted = 0;
  g_run.resume = 0;
  g_run.wait_flag = 0;
  s_sync_waiting = 0;
  g_run.pause_request = 0;
  g_run.sound_state = RUN_SOUND_IDLE;
  g_run.high_speed = 0;
  run_set_flags(0);
  nc_set_run_rules(0, 0);
  g_cut_frame.path_run = 0;
  if (g_nurbs.allocated) nc_free_nurbs();
}

int run_show_results(void) { return !g_run.log_errors && !g_run_batch.no_display && !g_run_batch.unattended; }
static int show_results(void) { return run_show_results(); }

static void report(int code) { run_report_error(g_run_window.window, g_run.log_errors, g_nc_path, code); }

// BOTTOM FILTER: no cell ends below the work bottom.
static void raise_to_bottom(void) {
  if (!g_run_settings.bottom_filter || !g_work.heights || g_run.high_speed) return;
  float bottom = (float)g_work.bottom_z;
  for (uint32_t k = 0; k < g_work.cell_count; k++)
    if (g_work.heights[k] < bottom) g_work.heights[k] = bottom;
}

// What a run that read its program goes on past: the characters it did not read, and a run to
// the end that cut nothing (its words were not read, or its moves all stay above the work).
static void tell_pass_findings(int ended_clean) {
  nc_log_unread();
  if (ended_clean && g_run.cut_steps == 0 && g_run.mode <= RUN_RESULT)
    app_log_condition("The run made no cutting move: the work was not cut.\n");
}

static int run_finish(void) {
  NcModalState* m = &g_nc_modal;
  raise_to_bottom();
  g_run.resume = 0;
  m->last_g = 0, m->machine_coords_block = 0;
  close_nc_input();
  g_run_batch.program_changed = program_changed_since_start();
  if (run_report_reader_overrun()) g_run.aborted = 1;  // the program was not read to its end
  cut_stop_pool();
  s_blocks_owed = 0;  // shown below
  run_draw_owed();
  show_block_panes();
  int alarm = g_run.sound_state == RUN_SOUND_ALARM;
  int clean = !alarm && !g_run.aborted && g_run.mode <= RUN_RESULT && m->error <= 0;
  if (clean) {
    if (g_cut_contact_tool != -1) {
      if (g_run.optimise_output) restore_start_position();
      g_cut_contact_tool = -1;
      repaint_tool_window(0);
    }
  } else {
    if (g_run.aborted) memcpy(g_run.abort_position, position(), sizeof g_run.abort_position);
    restore_start_position();
  }
  if (display_on()) {
    view_show_position_panes(1);
    if (g_run_settings.tool_display) {
      if (!alarm && !g_run.aborted && m->error <= 0) {
        view_show_tool_at(position());
      } else {
        view_project_tool(position());
        view_draw_tool();
      }
    }
    view_draw_axis_triad();
    view_end_draw(g_run_window.window);
  }
  int code = g_run.error_code == RUN_ERROR_NO_NC_FILE ? RUN_ERROR_NO_NC_FILE : 0;
  g_run.error_code = 0;
  if (code == 0 && !m->start_code_seen) m->error = NC_ERROR_NO_START_CODE;
  if (code == 0) tell_pass_findings(clean && m->error <= 0 && m->end_state >= NC_ENDED);
  if (code == 0 && (alarm || m->error > 0)) {
    g_run.sound_state = RUN_SOUND_IDLE;
    repaint_tool_window(0);
    hook_sound(RUN_PLAY_SYSTEM_HAND);
    g_run.error_code = decide_error_code();
    if (g_run.mode < RUN_RESULT) report(g_run.error_code);
    else if (g_run.mode > RUN_RESULT && m->error > 0) report(g_run.error_code);
  } else if (code == 0 && !g_run.aborted && g_run.mode < RUN_RESULT) {
    hook_sound(RUN_PLAY_STOP);
    hook_sound(RUN_PLAY_TOOLCHG);
  }
  if (code) g_run.error_code = code;
  if (g_run_settings.progress_bar) app_close_progress();
  g_run.sound_state = RUN_SOUND_IDLE;
  int mode = g_run.mode;
  if (mode == RUN_RESULT) {
    if (display_on()) {
      view_project_grid();
      view_request_full_render();
      g_run.mode = RUN_IDLE;
      if (g_run_window.invalidate_and_update) g_run_window.invalidate_and_update();
      g_run.mode = mode;
      if (g_run_settings.tool_display && g_cut_contact_tool != -1) {
        view_project_tool(g_cut_contact.position);
        view_draw_tool();
      }
    }
    if (code == 0) report(g_run.error_code);
  }
  if (show_results()) run_show_findings(g_run_window.window, g_nc_path);
  if (g_run_batch.program_changed) run_tell_program_changed(g_run_window.window, g_run.log_errors, g_nc_path);
  run_write_required_value_line(g_run.aborted, g_run.error_code);
  if (run_required_values_wanted() && mode < RUN_TOOL_TIP_PATH) run_close_required_value_file(show_results());
  run_close_limit_log(show_results());
  nc_show_alarm_report();
  nc_show_interference_report();
  if (g_run.optimise_output) run_close_output_files(show_results());
  if (sync_states_on()) run_sync_end_run();
  if (mapfile_on()) run_mapfile_end_run();
  view_restore_cursor();
  release_run();
  return STAGE_RETURN;
}

// ---- the machine ----

typedef int (*RunStageFn)(void);
// A state's function and the states it may go on with (bits made by to()).
struct RunStageRow {
  RunStage stage;
  RunStageFn run;
  unsigned next;
};
static constexpr unsigned to(int stage) { return 1u << (stage + 1); }  // STAGE_RETURN is bit 0
static constexpr RunStageRow STAGES[] = {
    {STAGE_LOOP_HEAD, run_poll_stop_requests,
     to(STAGE_FETCH) | to(STAGE_STOP_TEST) | to(STAGE_RESUME) | to(STAGE_FINISH) | to(STAGE_PAUSED)},
    {STAGE_FETCH, run_fetch_block, to(STAGE_CLASSIFY)},
    {STAGE_STOP_TEST, run_stop_and_wait, to(STAGE_FETCH) | to(STAGE_CLASSIFY) | to(STAGE_PAUSED)},
    {STAGE_RESUME, run_resume, to(STAGE_CLASSIFY) | to(STAGE_PAUSED) | to(STAGE_FINISH)},
    {STAGE_CLASSIFY, run_classify_block, to(STAGE_SETUP) | to(STAGE_BACK_EDGE) | to(STAGE_FINISH)},
    {STAGE_SETUP, run_setup_block,
     to(STAGE_INTERPOLATE) | to(STAGE_END_BLOCK) | to(STAGE_BACK_EDGE) | to(STAGE_FINISH)},
    {STAGE_INTERPOLATE, run_interpolate_block, to(STAGE_END_BLOCK) | to(STAGE_BACK_EDGE) | to(STAGE_FINISH)},
    {STAGE_END_BLOCK, run_end_block, to(STAGE_BACK_EDGE)},
    {STAGE_BACK_EDGE, stage_back_edge, to(STAGE_LOOP_HEAD) | to(STAGE_FINISH)},
    {STAGE_FINISH, run_finish, to(STAGE_RETURN)},
    {STAGE_PAUSED, stage_paused, to(STAGE_RETURN)},
};
static constexpr unsigned ENTRY_NEXT = to(STAGE_LOOP_HEAD) | to(STAGE_RESUME) | to(STAGE_FINISH) | to(STAGE_RETURN);
static constexpr int stage_rows_in_order(void) {
  for (int i = 0; i < STAGE_COUNT; i++)
    if (STAGES[i].stage != i) return 0;
  return 1;
}
static_assert(sizeof STAGES / sizeof STAGES[0] == STAGE_COUNT, "one row for every stage");
static_assert(stage_rows_in_order(), "the stage table's row i is stage i");

[[maybe_unused]] static int stage_drawn(unsigned next, int stage) {
  return stage >= STAGE_RETURN && stage < STAGE_COUNT && (next & to(stage)) != 0;
}

static void drive(int stage) {
  assert(stage_drawn(ENTRY_NEXT, stage) && "a run entered at a stage the diagram does not draw");
  while (stage >= 0 && stage < STAGE_COUNT) {
    const RunStageRow* row = &STAGES[stage];
    stage = row->run();
    assert(stage_drawn(row->next, stage) && "a run stage transition the diagram does not draw");
  }
}

int run_enter(void* window, int command_id, int (*prepare_run)(int command_id)) {
  if (s_move.inside) return 0;  // a run command dispatched by the pump during a run
  if (window) g_run_window.window = window;
  s_move.inside = 1;
  s_move.command_id = command_id;
  s_chain = 0;
  // The run's log lines (alarms by the thousand) go in together, whole, until it stops.
  app_log_gather_lines(1);
  drive(prepare_run(command_id));
  app_log_gather_lines(0);
  s_move.inside = 0;
  return 0;
}

int run_machining_command(void* window, int command_id) {
  if (s_move.inside) return 0;
  if (g_run.resume) {
    // A paused run resumes only in its own mode; any other run command waits for its end.
    if (command_id != RUN_COMMAND_BASE + g_run.mode || g_run.high_speed) return 0;
  } else if (g_run.mode != RUN_IDLE || mode_for_command(command_id) == RUN_IDLE) {
    return 0;
  }
  return run_enter(window, command_id, run_prepare);
}

void run_abandon_paused_run(void) {
  if (!g_run.resume || s_move.inside) return;
  // A copy that waits for partners that may never come is abandoned here, and ends the others
  // at their next barrier; a held copy is ended through the control byte: every copy then ends
  // at its barrier.
  if (s_sync_waiting) {
    s_sync_waiting = 0;
    run_sync_end_run();
  } else if (sync_slot_waits()) {
    g_run_sync.states[g_run_sync.total] = SYNC_CONTROL_END;
    return;
  }
  if (mapfile_on()) run_mapfile_end_run();
  run_write_required_value_line(1, 0);
  run_close_required_value_file(show_results());
  cut_stop_pool();
  run_close_limit_log(show_results());
  nc_show_alarm_report();
  nc_show_interference_report();
  memcpy(g_run.abort_position, position(), sizeof g_run.abort_position);
  restore_start_position();
  close_nc_input();
  // The progress display belongs to the run: it goes with it, as at the end of a run.
  if (g_run_settings.progress_bar) app_close_progress();
  if (g_run_window.enable_menus) g_run_window.enable_menus();
  view_restore_cursor();
  release_run();
}

int run_waits_for_partner(void) { return g_run.resume && g_run.wait_flag && (mapfile_on() || s_sync_waiting); }

int run_poll_paused_run(void) {
  if (!g_run.resume || s_move.inside) return -1;
  if (s_sync_waiting) return run_sync_partners_in() ? run_resume_command_id() : 0;
  // A held copy goes on when the partner lets go, or when the first copy has already opened the
  // barrier for it: the partner may hold again before this timer looks, and the first copy then
  // waits for this one at the next barrier.
  if (sync_slot_waits()) {
    volatile uint8_t* states = g_run_sync.states;
    if (states[g_run_sync.slot] == SYNC_RELEASED) return run_resume_command_id();
    return states[g_run_sync.total] != SYNC_CONTROL_HOLD ? run_resume_command_id() : 0;
  }
  if (!g_run.wait_flag) return 0;
  if (g_run_settings.sync_mode == RUN_SYNC_MAPFILE) {
    if (!run_mapfile_released()) return 0;
    g_run.wait_flag = 0;
    return run_resume_command_id();
  }
  const char* name = g_controller.wait_files[g_run.wait_entry];
  if (app_os_file_exists(name)) return 0;
  g_run.wait_flag = 0;
  return run_resume_command_id();
}

int run_release_paused_run(void) {
  if (!g_run.resume || g_run.wait_flag || s_move.inside) return 0;
  // A held copy goes on with the others: the control byte lets them all go, the timer resumes.
  if (sync_slot_waits()) {
    g_run_sync.states[g_run_sync.total] = SYNC_CONTROL_RUN;
    return 0;
  }
  run_clear_interference_kinds();
  nc_clear_block_stop();
  return run_resume_command_id();
}
