// report_display.h - closes the radius compensation's alarm report at the end of a pass and shows
// it to the user.
//
// Each alarm the compensation reports also goes to g_nc_report_link.tell_finding, so that a
// batch run's log holds one line per alarm with its NC line.
//
// nc_show_alarm_report closes "alarm.txt" and, when the controller asks for it (CHECK RADIUS
// OFFSET OPEN) and the program does not run unattended, opens it with the shell. The interpreter
// reaches the shell only through g_nc_report_link, which the application fills; left empty,
// nothing is opened. (The runs' interference log is closed and shown by the runs.)
#pragma once

struct NcReportLink {
  int batch_mode;  // the program runs unattended: the report stays on disk
  // Opens a file with the shell's default application (result not examined). May be null.
  void (*open_document)(const char* path);
  // Tells one finding of the pass (a compensation alarm, without line end) where the run tells
  // its other findings: the run's log when the run logs its errors, else nowhere (the window
  // shows the alarm by its stop and the report). May be null.
  void (*tell_finding)(const char* text);
};
extern NcReportLink g_nc_report_link;

// Sets block_stop to 0, closes the alarm report when it is open and shows it; a second call
// does nothing.
void nc_show_alarm_report(void);
