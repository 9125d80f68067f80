// run_internal.h - what the run commands share of the machine in run_engine.cpp: its stages, its
// entry, and the services of a step that the high-speed run's whole-move cut uses too.
#pragma once
#include <cstdint>

struct CutStepRequest;

// The machine's states (run_engine.cpp draws them and their transitions). STAGE_RETURN is no
// state: the call of the machine returns (the run paused, ended or did not start).
enum RunStage {
  STAGE_RETURN = -1,
  STAGE_LOOP_HEAD,
  STAGE_FETCH,
  STAGE_STOP_TEST,
  STAGE_RESUME,
  STAGE_CLASSIFY,
  STAGE_SETUP,
  STAGE_INTERPOLATE,
  STAGE_END_BLOCK,
  STAGE_BACK_EDGE,
  STAGE_FINISH,
  STAGE_PAUSED,
  STAGE_COUNT  // the number of states
};

// Runs the machine for command_id from the stage prepare returns (STAGE_RETURN: the run does not
// start). Refused (0) while a call of the machine executes.
int run_enter(void* window, int command_id, int (*prepare)(int command_id));
// The common start of a new and a resumed run: the window in front, the drawing context taken;
// the stage to go on with (next, or the end of run when the program has ended already).
int run_take_window(int next);
// The resume of a paused run, as far as the run's own set-up goes.
int run_prepare_resume(void);
// Error logging by the command line's run digit (the digit is used up).
void run_begin_error_log(void);
// Opens the NC file for reading; STAGE_FINISH (reported) when it cannot be opened.
int run_open_nc_input(void);
// Remembers where the run starts and resets the interpreter and the interference record.
void run_start_at_current_position(void);
void run_set_engine_target(void);
void run_set_flags(int optimise);

// ---- step services ----
void run_fill_request(CutStepRequest* rq, int k);
// The sound and alarm state after a step or swept move, from g_cut_result.
void run_step_sound(void);
void run_draw_step(void);
void run_abort(void);
int run_key_pressed(int virtual_key);
int run_shift_held(void);  // Shift at a run's start hides the rapid paths; never read unattended
int run_display_on(void);
// 1 when the run's result files are opened with the shell at its end: the run is attended,
// does not log its errors and the command line asked for no quiet results.
int run_show_results(void);

// ---- the high-speed run (run_high_speed.cpp) ----
// A move the high-speed run cuts whole: the next stage, or STAGE_INTERPOLATE when it is to be
// stepped after all.
int run_high_speed_sweep(void);
// Step count of a move of length L in the high-speed run; 0 when it does not fit the counter.
int32_t run_high_speed_step_count(double L);
