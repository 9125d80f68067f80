// run_limits.h - the cutting-load limits of a run and the limit logs.
//
// After every cutting step of a feed move the run compares the step's removal area (volume per
// step length) or removal rate (area times feed per second) with the current tool's limit for the
// step's cut direction. LIMIT and LIMITS raise the load alarm; LIMITP and LIMITSP list every
// offending step in "limitp.txt" or "limitsp.txt" (LimitLog, owned here).
//
//   run_open_limit_log      a P-mode tool opens the log (created anew)
//   run_check_load_limit    one step's check
//   run_write_limit_tool    "T%02d" at a change to a P-mode tool
//   run_close_limit_log     end of run; shows the file when it holds a record
#pragma once
#include <cstdint>
#include <cstdio>

#include "shell/files.h"

enum LimitLogKind { LIMIT_LOG_NONE = 0, LIMIT_LOG_AREA = 1, LIMIT_LOG_RATE = 2 };

struct LimitLog {
  AppOutputFile output;  // .f while the log is open: it is put in place whole when it is closed
  int32_t records;
  int32_t kind;  // LimitLogKind
};

extern LimitLog g_limit_log;

// The tool's LoadLimitEntry mode (0 for a tool outside the table).
int run_tool_limit_mode(int tool);
void run_open_limit_log(int tool);
void run_check_load_limit(void);
void run_write_limit_tool(int tool);
// Closes the log; with show set and at least one record, opens it with the shell (a rate log
// only while the current tool is a LIMITSP tool).
void run_close_limit_log(int show);
