// run_messages.h - the texts of the run's error codes, shown or logged.
//
// A message is a topmost box owned by the main window, the message as its caption and the NC
// file's path as its text; when the run logs its errors (or the program runs unattended), the
// text is appended to the log after "(<main line>) - " instead, so that no box ever waits for a
// person in a batch run.
//
// Findings are what a run meets and goes on past: each is a line of paldex.log at once, and the
// window tells the first of them in one box when the run has ended (a box during the run would
// hold it inside the window procedure).
#pragma once

void run_report_text(void* window, int log, const char* nc_path, const char* english,
                     const char* japanese);
// A finding that does not end the run (a compensation alarm): one log line "(<main line>) - text"
// when the run logs its errors or runs unattended; in a window nothing (the run shows it itself).
void run_tell_finding(const char* text);
// Codes 1-10 and 101-111 (RunErrorCode); any other code shows nothing.
void run_report_error(void* window, int log, const char* nc_path, int code);

// A tool change to a tool the tool table does not hold: the tool in the spindle stays.
void run_tell_missing_tool(int tool);
// The window's box of the run's first finding (none: nothing), then the findings are forgotten.
void run_show_findings(void* window, const char* nc_path);
void run_forget_findings(void);
// The NC file was rewritten while the run read it: a line of the log naming it when the run
// logs its errors or runs unattended, else a box with the file as its caption.
void run_tell_program_changed(void* window, int log, const char* nc_path);
