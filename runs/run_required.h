// run_required.h - the required-value file of a run.
//
// With a check set to compute (arbor, blade length or tip width), the kernels measure what each
// tool would need for the program to run clean; this module writes one line per tool that moved
// since its last line: at each tool change, at the end of the run and when a paused run is
// abandoned. It owns the open file (RequiredValueFile).
#pragma once
#include <cstdio>

#include "shell/files.h"

struct RequiredValueFile {
  AppOutputFile output;  // .f while the file is open: put in place (or appended) whole at its close
  char path[256];
};

extern RequiredValueFile g_required_file;

// 1 when one of arbor, blade length, tip width is set to compute.
int run_required_values_wanted(void);
// Builds the path by the naming mode into out (size bytes); 0 when it does not fit.
int run_required_value_path(const char* nc_path, char* out, int size);
void run_open_required_value_file(void);
void run_write_required_value_line(int aborted, int error_code);
// Closes the file; with show set opens it with the shell.
void run_close_required_value_file(int show);
