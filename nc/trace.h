// trace.h - runs an NC program through the interpreter as a run does and writes one line per
// executed move (the nc_trace tool and the tests).
#pragma once
#include <cstdio>

// One run step: nc_next_move, the tool change, and nc_resolve_move for every block that is not
// the end, an error or a start-code line (the tool position follows it). 1 when the executed
// move has motion.
int nc_trace_step(void);
// Writes the current executed move as one line.
void nc_trace_write_move(FILE* out);
// Opens path as the main NC file, pre-scans it, resets with the tool at start (work
// coordinates) and steps until the end, an error or max_moves moves. out may be null. Returns
// the NcErrorCode at the end (3 when the start code never came), -1 when the file cannot be
// opened.
int nc_trace_program(const char* path, const double* start, FILE* out, long max_moves);
