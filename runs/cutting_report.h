// cutting_report.h - the cutting information report of the check pass: path lengths, times,
// per-tool figures, extents, feeds, the codes and offsets used, file names and the removed
// volume, laid out by the user's template "verify_form.def" or by a short fixed text.
//
//   report   run_check_for_report, then run_write_cutting_report (g_check_stats)
//   pieces   run_print_code_list, run_print_duration, run_cutting_report_path
//
// The template scanner copies a line and replaces each "$" key by its value; it never reads
// behind the line it was given and consumes exactly the digits of a "$G5"/"$WK" number.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The check pass of the report: every G and M code use is recorded, and the tool position and
// work offset the pass moves are put back. Returns 0, or the NC error (1 when the NC file
// cannot be opened).
int run_check_for_report(void* window);
// Writes the report; unless suppress is set, opens it with the shell afterwards. window: the
// owner of a message box. Returns 1 when a report was written, 0 when its file could not be made.
int run_write_cutting_report(void* window, int suppress);
// Every index i in first..last whose flag is 1 as "%02d", joined by ","; "None" when none is.
void run_print_code_list(FILE* f, int first, int last, const uint8_t* flags);
// " hh:mm:ss", the hours unpadded from 100 on.
void run_print_duration(FILE* f, double seconds);
// The report's path by the naming mode; 1 done, 0 when it does not fit.
int run_cutting_report_path(const char* nc_path, char* out, size_t size);
// One template line (n bytes, its line end included when it has one) expanded into f.
void run_expand_report_line(FILE* f, const char* line, size_t n);
