// report_display.cpp - closes and shows the alarm report at the end of a pass.
#include <cstdio>

#include "definitions/controller.h"
#include "nc/compensation.h"
#include "nc/report_display.h"

NcReportLink g_nc_report_link;

void nc_show_alarm_report(void) {
  g_nc_modal.block_stop = 0;
  // No report, or one that could not be put in place (alarm.txt is then the previous one): nothing shown.
  if (!nc_close_alarm_file(1)) return;
  if (!g_nc_report_link.batch_mode && g_controller.radius_check_report == NC_REPORT_OPEN &&
      g_nc_report_link.open_document)
    g_nc_report_link.open_document("alarm.txt");
}
