// run_checks.cpp - interference checks of a run and the two interference logs.
//
// Every rule reads the last step's result (g_cut_result), the check modes (g_checks) and the
// move and spindle of the interpreter. The detailed log is chosen once per run, at the first
// pause-set finding, by whether "interference2.txt" exists; until one of the logs is open the
// test is repeated at every alarm step.
#include "runs/run_checks.h"

#include <cstring>

#include "cutting/cut.h"
#include "nc/interpreter.h"
#include "runs/opt_output.h"
#include "runs/run.h"
#include "runs/run_internal.h"
#include "shell/files.h"
#include "shell/os.h"

// Judges the last cutting step against the check modes and turns pause-set findings into log
// records. The kinds found gather in g_interference over the steps until a report or a clear
// empties them, while the rules themselves keep nothing and work from the current step. Recording,
// opening the detailed log and writing its head therefore belong before the next step replaces
// g_cut_result. Both logs share one output, so at most one is open at a time.
CheckSettings g_checks;
InterferenceRecord g_interference;

// Indexed by InterferenceKind, so the order must follow that enum.
static const char* const SHORT_WORDS[INTERFERENCE_KIND_COUNT] = {
    "RAPID(G00)", "ARBOR", "OVER LENGTH", "OVER CHIP", "TAPER",
    "TOO FAST", "ATTATCHMENT", "SPINDLE", "LOW SPINDLE", "OVER SPINDLE"};

static const char DETAILED_NAME[] = "interference2.txt";
static const char SHORT_NAME[] = "interference.txt";

// ---- the step's facts ----

static int move_is_rapid(void) { return g_nc_move.kind == NC_RAPID; }
// The limit itself already counts as rapid.
static int feed_is_rapid(void) { return g_nc_move.feed >= g_run_settings.rapid_feed_limit; }
static int spindle_stopped(void) { return g_nc_modal.spindle == 0; }
static int spindle_out_of_range(void) {
  // Both bounds are inside the range. A spindle state other than 1 is never out of range here;
  // state 0 is caught by spindle_stopped.
  if (!g_checks.range_given || g_nc_modal.spindle != 1) return 0;
  double s = g_nc_modal.spindle_speed;
  return s < g_checks.spindle_min || s > g_checks.spindle_max;
}
// Asked only once the speed is known to be out of range, so a 0 here means that it is above the
// maximum.
static int spindle_below_range(void) { return g_nc_modal.spindle_speed < g_checks.spindle_min; }

// ---- rules ----

int run_step_alarm(void) {
  const CutStepResult* r = &g_cut_result;
  if (g_checks.rapid_mode != RAPID_CHECK_OFF && (move_is_rapid() || feed_is_rapid()) &&
      (!g_run.optimise_output || r->contact == CUT_CONTACT_NONE))
    return 1;
  // Spindle findings need a step that cut: a stopped spindle in an air move is no alarm.
  if (g_checks.spindle_mode != SPINDLE_CHECK_OFF && r->cut) {
    if (spindle_stopped() || spindle_out_of_range()) return 1;
  }
  return r->hit_arbor || r->hit_taper || r->hit_attachment || r->over_length || r->over_chip ||
         g_run.load_alarm;
}

// Looks only at checks in their stop mode; the same finding under a pause mode goes through
// pause_kinds instead.
int run_has_stop_interference(void) {
  const CutStepResult* r = &g_cut_result;
  const CheckSettings* c = &g_checks;
  if (c->rapid_mode == RAPID_CHECK_STOP && (move_is_rapid() || feed_is_rapid())) return 1;
  if (c->arbor_mode == ARBOR_CHECK_STOP && (r->hit_taper || r->hit_attachment || r->hit_arbor)) return 1;
  if (c->length_mode == LIMIT_CHECK_STOP && r->over_length) return 1;
  if (c->tip_width_mode == LIMIT_CHECK_STOP && r->over_chip) return 1;
  if (c->spindle_mode == SPINDLE_CHECK_STOP && r->cut && (spindle_stopped() || spindle_out_of_range()))
    return 1;
  return 0;
}

// The pause-set kinds of this step in record order of the rules (arbor, length, chip, spindle,
// rapid); count of kinds written into out.
static int pause_kinds(int* out) {
  const CutStepResult* r = &g_cut_result;
  const CheckSettings* c = &g_checks;
  int n = 0;
  if (c->arbor_mode == ARBOR_CHECK_PAUSE) {
    if (r->hit_taper) out[n++] = INTERFERENCE_TAPER;
    else if (r->hit_attachment) out[n++] = INTERFERENCE_ATTACHMENT;
    else if (r->hit_arbor) out[n++] = INTERFERENCE_ARBOR;
  }
  if (c->length_mode == LIMIT_CHECK_PAUSE && r->over_length) out[n++] = INTERFERENCE_OVER_LENGTH;
  if (c->tip_width_mode == LIMIT_CHECK_PAUSE && r->over_chip) out[n++] = INTERFERENCE_OVER_CHIP;
  if (c->spindle_mode == SPINDLE_CHECK_PAUSE && r->cut) {
    if (spindle_stopped()) out[n++] = INTERFERENCE_SPINDLE;
    else if (spindle_out_of_range())
      out[n++] = spindle_below_range() ? INTERFERENCE_LOW_SPINDLE : INTERFERENCE_OVER_SPINDLE;
  }
  if (c->rapid_mode == RAPID_CHECK_PAUSE) {
    if (move_is_rapid()) out[n++] = INTERFERENCE_RAPID;
    else if (feed_is_rapid()) out[n++] = INTERFERENCE_TOO_FAST;
  }
  return n;
}

// Gives 0 only when a pause-set kind was found and no stop-set check fired. A step without pause
// findings gives 1, as does a run with no pause mode at all.
int run_record_pause_interference(void) {
  if (!g_checks.any_pause) return 1;
  int kinds[INTERFERENCE_KIND_COUNT];
  int n = pause_kinds(kinds);
  // Kinds are only added here, so the block's report names what any of its steps found.
  for (int i = 0; i < n; i++) g_interference.kinds[kinds[i]] = 1;
  // A reported state that is still set (the run did not pause for it: logged or optimised
  // output) takes new findings too, so that every block with findings gets its record.
  if (n > 0 && g_interference.state != INTERFERENCE_PENDING) g_interference.state = INTERFERENCE_PENDING;
  return run_has_stop_interference() || n == 0;
}

// ---- logs ----

static void write_text(const char* text) {
  if (g_interference.output.f) fputs(text, g_interference.output.f);
}

// The line head of the current block: "%d:%s" in the main program, "%s:%d:%s" in a subprogram.
static void write_line_reference(FILE* f, int line) {
  const NcLevels* L = &g_nc_levels;
  if (L->level == 0) fprintf(f, "%d:%s", line, g_nc_line);
  else fprintf(f, "%s:%d:%s", L->levels[L->level].name, line, g_nc_line);
}

static int current_line_number(void) { return nc_innermost_line(); }

void run_open_interference2_log(void) {
  // An open stream, short or detailed, settles the choice of log; creating the marker file later
  // changes nothing until the output is closed.
  if (g_interference.output.f) return;
  int kinds[INTERFERENCE_KIND_COUNT];
  if (pause_kinds(kinds) == 0) return;
  if (!app_os_file_exists(DETAILED_NAME)) {
    g_interference.detailed = 0;
    return;
  }
  g_interference.detailed = 1;
  run_begin_output_file(&g_interference.output, DETAILED_NAME, 0);
  // The heading ends without a line break because each record begins with its own.
  write_text("<<< INTERFERENCE2 INFORMATION >>>\n--------------");
  // 0 stands for no head yet, so the first finding writes its line reference.
  g_interference.last_line = 0;
}

// The program line is written once for consecutive steps with the same line number; the kinds are
// written for each call. They end with a colon, after which run_write_interference2_step can put
// the step count and position.
void run_write_interference2_head(void) {
  FILE* f = g_interference.output.f;
  if (!f || !g_interference.detailed) return;
  int line = current_line_number();
  if (line != g_interference.last_line) {
    fputc('\n', f);
    write_line_reference(f, line);
    g_interference.last_line = line;
  }
  // Detailed order: rapid, length, chip, holder, spindle.
  int kinds[INTERFERENCE_KIND_COUNT];
  int n = pause_kinds(kinds);
  static const int ORDER[] = {INTERFERENCE_RAPID, INTERFERENCE_TOO_FAST, INTERFERENCE_OVER_LENGTH,
                              INTERFERENCE_OVER_CHIP, INTERFERENCE_TAPER, INTERFERENCE_ATTACHMENT,
                              INTERFERENCE_ARBOR, INTERFERENCE_SPINDLE, INTERFERENCE_LOW_SPINDLE,
                              INTERFERENCE_OVER_SPINDLE};
  static const char* const WORDS[INTERFERENCE_KIND_COUNT] = {
      "RAPID(G00)", "ARBOR", "LENGTH", "CHIP", "TAPER", "TOO FAST", "ATTATCHMENT",
      "SPINDLE", "LOW SPINDLE", "OVER SPINDLE"};
  int written = 0;
  // pause_kinds returns its own order, so the kinds are sorted through ORDER: taper, over length
  // and rapid come out as "RAPID(G00)+LENGTH+TAPER:".
  for (int kind : ORDER) {
    for (int i = 0; i < n; i++) {
      if (kinds[i] != kind) continue;
      if (written++) fputc('+', f);
      fputs(WORDS[kind], f);
    }
  }
  fputc(':', f);
}

void run_write_interference2_step(int k, int n, const double* p) {
  if (!g_interference.output.f || !g_interference.detailed) return;
  fprintf(g_interference.output.f, "%d/%d:X%fY%fZ%f\n", k, n, p[0], p[1], p[2]);
}

void run_write_interference_report(void) {
  InterferenceRecord* r = &g_interference;
  // With the detailed log in use nothing is written here, but the kinds are still cleared and the
  // state still becomes reported.
  if (!r->detailed) {
    if (!r->output.f) {
      run_begin_output_file(&r->output, SHORT_NAME, 0);
      write_text("<<< INTERFERENCE INFORMATION >>>\n--------------");
    }
    if (r->output.f) {
      fputc('\n', r->output.f);
      int written = 0;
      for (int i = 0; i < INTERFERENCE_KIND_COUNT; i++) {
        if (!r->kinds[i]) continue;
        if (written++) fputs(" + ", r->output.f);
        fputs(SHORT_WORDS[i], r->output.f);
      }
      fputc('\n', r->output.f);
      write_line_reference(r->output.f, current_line_number());
    }
  }
  g_run.sound_state = RUN_SOUND_IDLE;
  // Cleared after the record is written, so the next block starts with no kinds of this one.
  memset(r->kinds, 0, sizeof r->kinds);
  if (g_run_window.repaint_tool_window) g_run_window.repaint_tool_window(0);
  run_play_sound(RUN_PLAY_SYSTEM_HAND);
  r->state = INTERFERENCE_REPORTED;
}

void nc_show_interference_report(void) {
  InterferenceRecord* r = &g_interference;
  // A block still pending must be written before the commit below closes the log.
  if (r->state == INTERFERENCE_PENDING) run_write_interference_report();
  r->state = INTERFERENCE_NONE;
  memset(r->kinds, 0, sizeof r->kinds);
  if (!r->output.f) return;
  int done = run_commit_output_file(&r->output);
  // The log is opened for the user only after it was put in place; otherwise the name would show
  // the previous file or none.
  if (done && run_show_results() && g_run_window.shell_open) g_run_window.shell_open(r->detailed ? DETAILED_NAME : SHORT_NAME);
}

void run_reset_interference(void) {
  InterferenceRecord* r = &g_interference;
  // The commit comes before the memset, which would otherwise wipe the open stream and leave its
  // scratch file behind.
  run_commit_output_file(&r->output);
  memset(r, 0, sizeof *r);
}

// Leaves the open log, the detailed choice and last_line alone, so a resumed run goes on writing
// to the same log.
void run_clear_interference_kinds(void) {
  memset(g_interference.kinds, 0, sizeof g_interference.kinds);
  g_interference.state = INTERFERENCE_NONE;
}
