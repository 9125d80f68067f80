// log.h - the time-stamped log file paldex.log.
//
// Each line: "%04d/%02d/%02d %02d:%02d:%02d" local time, the full-width colon (0x81 0x46), the
// caller's text. No line end is added: callers end their texts with "\n".
#pragma once
#include <cstdio>

extern FILE* g_log_file;

// The folder of paldex.log ([OUTPUTdata] Target_LOGdir; empty: the current directory).
void app_set_log_dir(const char* dir);

FILE* app_open_log(void);               // [OUTPUTdata] Target_LOGdir + "paldex.log", appended
void app_write_log_line(const char* text);
void app_close_log(void);
// Writes one line whether or not a log is open: the open log, else a short append of paldex.log.
void app_log_once(const char* text);
