// log.h - the time-stamped log file paldex.log.
//
// Each line: "%04d/%02d/%02d %02d:%02d:%02d" local time, the full-width colon (0x81 0x46), the
// caller's text and its line end: a text without one gets "\n", so two entries never share a
// line. A write that fails (full disk, a log that cannot be opened) is remembered: a batch that
// lost its log must not end as a success.
#pragma once
#include <cstdio>

extern FILE* g_log_file;

// The folder of paldex.log ([OUTPUTdata] Target_LOGdir; empty: the current directory).
void app_set_log_dir(const char* dir);

FILE* app_open_log(void);               // [OUTPUTdata] Target_LOGdir + "paldex.log", appended
void app_write_log_line(const char* text);
// Text written into the open log as it is (no time stamp), ended by its line end.
void app_write_log_text(const char* text);
void app_close_log(void);  // what was gathered goes in first
// On: the lines written from now on are gathered and appended together, each still whole, under
// one hold of the other copies' appends (when the buffer fills, a second after the first of
// them, at the close); off: what was gathered is appended now and each line goes in at once.
void app_log_gather_lines(int on);
// Appends what was gathered when its first line has waited a second: a run calls it at each
// block, so a line written before a long quiet stretch of cutting is in the file within a second.
void app_log_flush_due(void);
// Writes one line whether or not a log is open: the open log, else a short append of paldex.log.
void app_log_once(const char* text);
// A condition of a pass (an NC pre-scan, run or check pass): written as app_log_once does, but
// a text already written since the last app_log_begin_pass is not written again.
void app_log_condition(const char* text);
void app_log_begin_pass(void);
// A batch is one run to its log: while held, a new pass keeps the conditions told so far, so
// that its passes over one program (the selection's check, the reports, the run) tell each
// condition once. Holding starts with an empty list.
void app_log_hold_passes(int on);
// 1 when a log write or open has failed since the program started (or the last reset).
int app_log_write_failed(void);
void app_log_reset_write_failed(void);
