// run_limits.cpp - cutting-load limit check and the limit logs.
#include "runs/run_limits.h"

#include "cutting/cut.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "runs/opt_output.h"
#include "runs/run.h"
#include "shell/files.h"

// Measures a cutting step's removal area or rate against the current tool's limit, then either
// raises the load alarm or lists the step in a log. The tool's mode decides both the measure and
// the outcome. g_limit_log is the one open log: a tool line or an offending step opens it when it
// is still closed, and run_close_limit_log commits it and may show it.
LimitLog g_limit_log;

static const char* const LOG_NAMES[3] = {"", "limitp.txt", "limitsp.txt"};

// max_magazine itself is a valid index, so the table must hold max_magazine + 1 entries.
int run_tool_limit_mode(int tool) {
  if (!g_tool_table.load_limits || tool < 0 || tool > g_tool_table.max_magazine) return LOAD_LIMIT_NONE;
  return g_tool_table.load_limits[tool].mode;
}

void run_open_limit_log(int tool) {
  int mode = run_tool_limit_mode(tool);
  int kind = mode == LOAD_LIMITP ? LIMIT_LOG_AREA : mode == LOAD_LIMITSP ? LIMIT_LOG_RATE : 0;
  if (!kind) return;
  // A log that is already open is committed before the new one begins, and the record count
  // restarts.
  run_commit_output_file(&g_limit_log.output);
  run_begin_output_file(&g_limit_log.output, LOG_NAMES[kind], 0);
  g_limit_log.records = 0;
  g_limit_log.kind = kind;
}

void run_write_limit_tool(int tool) {
  if (run_tool_limit_mode(tool) <= 10) return;
  if (!g_limit_log.output.f) run_open_limit_log(tool);
  if (g_limit_log.output.f) fprintf(g_limit_log.output.f, "T%02d\n", tool);
}

static const char* direction_tag(int direction) {
  switch (direction) {
    case CUT_DIRECTION_VERTICAL: return "(V)\n";
    case CUT_DIRECTION_UP: return "(U)\n";
    case CUT_DIRECTION_DOWN: return "(D)\n";
    default: return "(A)\n";
  }
}

void run_check_load_limit(void) {
  int tool = g_current_tool;
  int mode = run_tool_limit_mode(tool);
  if (mode == LOAD_LIMIT_NONE || g_run.step_length <= 0.0) return;
  int direction = g_cut_result.direction;
  g_run.step_area = g_cut_result.volume / g_run.step_length;
  int index = direction >= 0 && direction <= 3 ? direction : 0;
  double limit = (double)g_tool_table.load_limits[tool].limits[index];
  // A limit of 0 or less switches the check off for this cut direction.
  if (!(limit > 0.0)) return;
  int by_rate = mode == LOAD_LIMITS || mode == LOAD_LIMITSP;
  double measure = g_run.step_area;
  // The feed is per minute, so 1/60 gives a rate per second: area 2.0 at feed 600 measures 20.0.
  if (by_rate) measure = g_run.step_rate = g_run.step_area * g_nc_move.feed * (1.0 / 60.0);
  if (!(measure > limit)) return;
  const double* p = g_nc_modal.current_position;
  if (mode == LOAD_LIMIT || mode == LOAD_LIMITS) {
    g_run.load_alarm = 1;
    g_cut_contact_tool = tool;
    // load_text in run_messages.cpp words the alarm from this direction.
    g_cut_contact.direction = direction;
    for (int i = 0; i < 3; i++) g_cut_contact.position[i] = p[i];
    return;
  }
  if (!g_limit_log.output.f) run_open_limit_log(tool);
  if (!g_limit_log.output.f) return;
  fprintf(g_limit_log.output.f, "%d:X%fY%fZ%f:%f%s", g_nc_modal.main_line, p[0], p[1], p[2], measure,
          direction_tag(direction));
  // Only step lines count, so a log holding nothing but T lines is not shown at the end.
  g_limit_log.records++;
}

void run_close_limit_log(int show) {
  if (!g_limit_log.output.f) return;
  int done = run_commit_output_file(&g_limit_log.output);
  int kind = g_limit_log.kind;
  if (!done || !show || g_limit_log.records < 1 || !g_run_window.shell_open) return;
  if (kind == LIMIT_LOG_AREA) g_run_window.shell_open(LOG_NAMES[kind]);
  else if (run_tool_limit_mode(g_current_tool) == LOAD_LIMITSP) g_run_window.shell_open(LOG_NAMES[kind]);
}
