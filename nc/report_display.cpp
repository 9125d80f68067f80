// report_display.cpp - closes and shows the alarm and interference reports at the end of a pass.
// Both steps are idempotent: a second call finds the files closed and does nothing.
#include <cstdio>

#include "definitions/controller.h"
#include "nc/compensation.h"
#include "nc/report_display.h"

NcReportLink g_nc_report_link;

static void open_report(const char* name) {
  if (g_nc_report_link.open_document) g_nc_report_link.open_document(name);
}

void nc_show_alarm_report(void) {
  g_nc_modal.block_stop = 0;
  if (!g_alarm_file) return;
  fclose(g_alarm_file);
  g_alarm_file = nullptr;
  if (!g_nc_report_link.batch_mode && g_controller.radius_check_report == NC_REPORT_OPEN)
    open_report("alarm.txt");
}

void nc_show_interference_report(void) {
  const NcReportLink* k = &g_nc_report_link;
  if (k->interference_state && k->interference_state() != 0) {
    if (k->interference_state() == 1 && k->write_pending_interference) k->write_pending_interference();
  }
  if (k->clear_interference) k->clear_interference();
  int detailed = 0;
  if (!k->close_interference_log || !k->close_interference_log(&detailed)) return;
  if (!k->batch_mode && !k->quiet_logs)
    open_report(detailed ? "interference2.txt" : "interference.txt");
}
