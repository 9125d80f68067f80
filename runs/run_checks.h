// run_checks.h - interference checks of a run and their logs.
//
// After every step the run asks whether a check fired (the step alarm rule), whether a check set
// to stop fired (the run ends at once) and records the pause-set findings in g_interference, which
// this module owns. A block with pause-set findings is reported at its end in the short log
// "interference.txt", or, when the user has created "interference2.txt", every alarm step is
// written there in detail. The report state then makes the loop head pause the run.
//
//   rules     run_step_alarm, run_has_stop_interference, run_record_pause_interference
//   logs      run_open_interference2_log, run_write_interference2_head,
//             run_write_interference2_step, run_write_interference_report,
//             nc_show_interference_report
//   record    run_reset_interference, run_clear_interference_kinds
#pragma once
#include <cstdint>
#include <cstdio>

// ---- CheckSettings (g_checks): what the runs check, and how ----
#include "cutting/check_modes.h"
#include "shell/files.h"

struct CheckSettings {
  int rapid_mode;      // RapidCheckMode
  int arbor_mode;      // ArborCheckMode
  int length_mode;     // LimitCheckMode
  int tip_width_mode;  // LimitCheckMode
  int spindle_mode;    // SpindleCheckMode
  double spindle_min, spindle_max;
  int range_given;     // both range values were given
  int any_pause;       // one of the five modes is its pause value
};

extern CheckSettings g_checks;

enum InterferenceKind {
  INTERFERENCE_RAPID = 0,
  INTERFERENCE_ARBOR = 1,
  INTERFERENCE_OVER_LENGTH = 2,
  INTERFERENCE_OVER_CHIP = 3,
  INTERFERENCE_TAPER = 4,
  INTERFERENCE_TOO_FAST = 5,
  INTERFERENCE_ATTACHMENT = 6,
  INTERFERENCE_SPINDLE = 7,
  INTERFERENCE_LOW_SPINDLE = 8,
  INTERFERENCE_OVER_SPINDLE = 9,
  INTERFERENCE_KIND_COUNT = 10
};

enum InterferenceReportState { INTERFERENCE_NONE = 0, INTERFERENCE_PENDING = 1, INTERFERENCE_REPORTED = 2 };

struct InterferenceRecord {
  uint8_t kinds[INTERFERENCE_KIND_COUNT];
  int32_t detailed;   // the detailed log "interference2.txt" is in use
  int32_t state;      // InterferenceReportState
  AppOutputFile output;  // the log: output.f open once first needed, put in place whole at the end
  int32_t last_line;  // line of the last head written to the detailed log
};

extern InterferenceRecord g_interference;

// 1 when a finding of the step is an alarm (the run's sound state becomes RUN_SOUND_ALARM).
int run_step_alarm(void);
// 1 when a check set to stop fired in this step.
int run_has_stop_interference(void);
// Records the pause-set findings; 0 the run goes on to the block end, 1 it must end now.
int run_record_pause_interference(void);
void run_open_interference2_log(void);
void run_write_interference2_head(void);
void run_write_interference2_step(int k, int n, const double* position);
// At the block end, while the state is not none: the short-log record, the kinds cleared, the
// state reported.
void run_write_interference_report(void);
// End of run: a pending record is written, the kinds cleared and the state none; an open log is
// closed and opened with the shell when the run shows its results (run_show_results).
void nc_show_interference_report(void);
// Run start: state none, no kinds, the log forgotten (closed if still open).
void run_reset_interference(void);
// The resume commands: the kinds and the report state cleared.
void run_clear_interference_kinds(void);
