// report_display.h - closes the text reports a pass has written and shows them to the user.
//
// nc_show_alarm_report closes "alarm.txt" (the radius compensation's interference report) and,
// when the controller asks for it (CHECK RADIUS OFFSET OPEN) and nobody is unattended, opens it
// with the shell. nc_show_interference_report does the same for the run checks' interference log;
// the log itself belongs to the runs, which fill the hook record below. The interpreter calls the
// window side only through g_nc_report_link, which the application fills (the shell's "open
// document"); left empty, nothing is opened.
#pragma once

struct NcReportLink {
  int batch_mode;   // the program runs unattended: reports stay on disk
  int quiet_logs;   // "n" suffix of the -X5/-X6 run requests: the interference log is not shown
  // Opens a file with the shell's default application (result not examined). May be null.
  void (*open_document)(const char* path);
  // The runs' interference log. Each may be null (no runs linked).
  // Report state of the pending record: 0 none, 1 pending, 2 reported.
  int (*interference_state)(void);
  // Writes a still pending record; clears the record, the kind flags and the state.
  void (*write_pending_interference)(void);
  void (*clear_interference)(void);
  // Closes the log when it is open; 1 when it was open. *detailed: "interference2.txt" in use.
  int (*close_interference_log)(int* detailed);
};
extern NcReportLink g_nc_report_link;

void nc_show_alarm_report(void);
void nc_show_interference_report(void);
