// run.h - the machining run: an NC program executed block by block against the work grid.
//
// This module owns the run state (g_run), the run settings it reads (g_run_settings, filled by
// the application's settings apply), the batch request of the command line (g_run_batch) and the
// hook record through which the run reaches the window side (g_run_window, filled by the window
// layer; every hook may be null). It drives the NC interpreter, the cutting engine and the view.
//
//   command   run_machining_command (new run, or the resume of a paused one)
//   guards    run_is_active, run_resume_command_id
//   abandon   run_abandon_paused_run (the abort key on a paused run)
//
// The engine itself (run_engine.cpp) is a resumable state machine; its states are described at
// the top of that file. Checks and logs are in run_checks.h, load limits in run_limits.h,
// required-value files in run_required.h and the messages in run_messages.h.
#pragma once
#include <cstdint>

#include "cutting/cut.h"

enum RunMode {
  RUN_IDLE = 0,
  RUN_REAL = 1,
  RUN_SKIP = 2,
  RUN_RESULT = 3,
  RUN_TOOL_TIP_PATH = 4,
  RUN_COMMAND_POINT_PATH = 5
};

enum RunSoundState { RUN_SOUND_IDLE = 0, RUN_SOUND_CUT = 1, RUN_SOUND_AIR = 2, RUN_SOUND_ALARM = 4 };

// Command ids of the run commands; a paused run is resumed by RUN_COMMAND_BASE + mode.
enum RunCommandId {
  RUN_COMMAND_BASE = 32773,
  RUN_COMMAND_REAL = 32774,
  RUN_COMMAND_SKIP = 32775,
  RUN_COMMAND_RESULT = 32776,
  RUN_COMMAND_TOOL_TIP_PATH = 32777,
  RUN_COMMAND_COMMAND_POINT_PATH = 32778,
  RUN_COMMAND_OPTIMISE = 32831,
  RUN_COMMAND_HIGH_SPEED_BASE = 32879
};

// RunErrorCode: 1-10 run alarms, 101-107 NC errors (NcErrorCode + 100).
enum RunErrorCode {
  RUN_ERROR_NONE = 0,
  RUN_ERROR_G00 = 1,
  RUN_ERROR_ARBOR = 2,
  RUN_ERROR_OVER_LENGTH = 3,
  RUN_ERROR_OVER_CHIP = 4,
  RUN_ERROR_TAPER = 5,
  RUN_ERROR_RAPID_FEED = 6,
  RUN_ERROR_OVER_LOAD = 7,
  RUN_ERROR_ATTACHMENT = 8,
  RUN_ERROR_SPINDLE_STOP = 9,
  RUN_ERROR_SPINDLE_RANGE = 10,
  RUN_ERROR_NC_BASE = 100,
  // Refusals of this system beyond the controller's alarms:
  RUN_ERROR_STEP_COUNT = 197,  // a move needs more steps than the step counter holds
  RUN_ERROR_BAD_PITCH = 198,   // the move pitch is not above 0
  RUN_ERROR_NO_NC_FILE = 199   // the NC file could not be opened at the run start
};

struct RunState {
  int32_t mode;             // RunMode
  int32_t optimise_output;
  int32_t high_speed;
  int32_t g92_pending;
  int32_t resume;           // a paused run waits; the interpreter holds the fetched line
  int32_t pause_request;    // one-shot: the next stop test stops
  int32_t wait_flag;        // the pause waits for a marker file or a partner
  int32_t wait_entry;
  int32_t sync_result;       // SyncWaitResult of the last barrier; SYNC_END (4) stays after a run
                             // that another copy's end ended (the batch driver exits non-zero)
  int32_t aborted;
  int32_t error_code;       // RunErrorCode of the last run
  int32_t log_errors;       // errors go to the log; the run never waits for a person
  int32_t sound_state;      // RunSoundState
  int32_t load_alarm;
  int32_t hide_rapid_paths;
  int32_t pump_messages;
  int32_t redraw_counter;
  int32_t z_only_move;
  int32_t tool_moved;
  double move_length;
  double step_length;
  double step_area;
  double step_torque;
  double step_rate;
  // ---- kept for the end of run and the I/J keys ----
  double start_position[3];     // tool position at the set-up
  double start_work_offset[3];  // active work offset at the set-up
  double abort_position[3];     // where the last aborted run stopped
  int32_t steps;                // cutting steps handed to the engine in this run
  int32_t cut_steps;            // those of them that cut a cell
  int32_t frames;               // pictures of its steps a real run drew (at the display's pace)
  int32_t sync_barriers;        // synchronisation barriers passed in this run
};

// What the run reads of the settings (copied in by the application's settings apply).
// A real run's pictures follow each other at most this often (about a display refresh).
enum { RUN_FRAME_MS = 16 };

struct RunSettings {
  int32_t stop_key;       // virtual-key code of the pause key (17 Ctrl, 32, 19)
  int32_t escape_key;     // virtual-key code of the abort key (27 Esc, 3, 19)
  int32_t progress_bar;
  int32_t sound;
  int32_t ignore_g00;
  int32_t path_start, path_result;
  int32_t tool_display;
  int32_t peak_filter;
  int32_t bottom_filter;  // BOTTOM FILTER YES: cells raised to the work bottom at the end
  int32_t sync_display;   // blocks between full redraws (0 none)
  int32_t frame_ms = RUN_FRAME_MS;  // a real run's least time between two pictures (0: every step)
  int32_t sync_mode;      // RunSyncMode
  int32_t length_type;    // LENGTH TYPE 1..4
  int32_t naming_mode_length;  // NO 0, FIXED 1, AUTO 2
  int32_t create_mode_length;  // APPEND 1
  char length_dir[256];   // Target_LENGTHdir
  double rapid_feed_limit;     // RAPID FEEDRATE
  int32_t mapfile_wait_ms;     // an unattended MAPFILE or SYNC run waits this long for its partner
};

// How long an unattended MAPFILE run waits for its partner to release a block before it stops
// there (a partner that died or never came): the run is then paused, and the batch abandons it.
enum { RUN_MAPFILE_WAIT_MS = 30000 };

// The program's exit code: 0, or -1 once a run the command line asked for with -X5 to -X7 (a
// run that logs its errors) was aborted; the program then ends with -1. Only run_abort writes
// it. The batch's other failures (BatchExitCode) are kept apart in g_batch_exit_code, which the
// quit message carries: a batch that fails must not end with 0 as if it had succeeded.
extern int32_t g_exit_code;

// The command line's run request as the run sees it.
struct RunBatchRequest {
  int32_t run_digit;      // -X digit, -1 when none; above 4 the run logs its errors
  int32_t no_display;     // the no-display suffix: no result file is opened with the shell
  int32_t unattended;     // batch mode: nothing is shown and nothing waits for a person
  // What the batch driver cannot tell from the error code (it clears both before a run):
  int32_t not_done;       // the run ended before its first block: refused at its start, or
                          // declined by its simulator plug-in
  int32_t own_error;      // the run ended on an error its plug-in reported (no error code)
  int32_t report_logs;    // the report of a job that ends by itself (-V5, -V6): its refusals and
                          // NC errors go to the log, never into a box
  int32_t program_changed;  // the NC file's size or write time at the run's end differ from
                            // its start: another program rewrote it while the run read it
};

// Calls from the run up into the window side. The window layer fills the record; a null entry
// does nothing (a key reads as up, the window as foreground).
struct RunWindowHooks {
  void* window;                                   // the main window
  int (*key_down)(int virtual_key);               // the key is down now
  int (*window_is_foreground)(void);
  void (*bring_to_front)(void);                   // foreground and focus
  void (*focus)(void);
  void (*start_pause_timer)(int milliseconds);    // the paused-run timer (re-enters the run)
  void (*post_command)(int command_id);
  void (*update_caption)(void);
  void (*disable_menus)(void);
  void (*enable_menus)(void);
  void (*stop_view_spin)(void);
  void (*repaint_tool_window)(int paint_request); // only while the tool window is shown
  void (*shell_open)(const char* path);
  void (*open_with)(const char* program, const char* path);  // the path as the program's argument
  void (*invalidate_and_update)(void);            // the whole client area, at once
  void (*stopping)(void);                         // the run stops before its held block; the pause's redraw follows
  int (*window_is_minimised)(void);               // the main window shows nothing now
};

enum RunSyncMode { RUN_SYNC_OFF = 0, RUN_SYNC_STATES = 1, RUN_SYNC_MAPFILE = 2 };

enum RunSound { RUN_PLAY_STOP = 0, RUN_PLAY_CUTTING = 1, RUN_PLAY_AIRCUT = 2, RUN_PLAY_TOOLCHG = 3,
                RUN_PLAY_POKIN = 4, RUN_PLAY_SYSTEM_HAND = 5 };
// Plays a run's sound when [Define] SOUND is on: the cutting and air-cut sounds loop, the tool
// change and the system sound play to their end, the pokin sound once; RUN_PLAY_STOP stops.
void run_play_sound(int sound);

// The engine's step as the run calls it (cut_step); benchmarks put a stub here to time the run
// loop alone.
typedef CutResultCode (*RunStepFunction)(const CutStepRequest* request);
extern RunStepFunction g_run_step_function;

extern RunState g_run;
extern RunSettings g_run_settings;
extern RunBatchRequest g_run_batch;
extern RunWindowHooks g_run_window;

// The block's tool request as a run acts on it (run_take_tool_request).
enum RunToolChange {
  RUN_TOOL_NONE = 0,     // nothing to do (no request, or an undefined tool)
  RUN_TOOL_PAIR = 1,     // WAIT2 with M06: *tool (the prepared one) goes in, *requested is prepared
  RUN_TOOL_NOW = 2,      // *tool goes in now; the request is consumed
  RUN_TOOL_PREPARE = 3   // *requested is only prepared: the tool window shows it
};
int run_take_tool_request(int* tool, int* requested);

// The handler of the run commands (32774-32778, 32831) and of their resume posts. Returns 0.
int run_machining_command(void* window, int command_id);
// 1 while a run executes or is paused: the window side then refuses a second run, a model load
// or replacement and closing the window.
int run_is_active(void);
// The command a resumer posts for the paused run (0 when none is paused).
int run_resume_command_id(void);
// The paused-run timer's probe: -1 no run is paused (the timer can go), 0 keep waiting, else the
// command id to post now (a marker wait whose file is gone ends here).
int run_poll_paused_run(void);
// 1 while a paused MAPFILE run waits for its partner to release the held block.
int run_waits_for_partner(void);
// The G key: a paused run that waits for no marker is released from its interference and
// block-stop state; returns the command id to post, 0 when there is nothing to resume.
int run_release_paused_run(void);
// The abort key on a paused run that waits for no marker: the run ends as abandoned, its
// worker pool is stopped, its logs closed and the tool put back where the run started.
void run_abandon_paused_run(void);
// The window's choice at its creation: the run gives the message pump its slices.
void run_set_message_pump(int on);
// Settings defaults (as the settings file's defaults); tests and start-up.
void run_init_settings(void);
