// The settings apply copies what the interpreter's check pass and report display need into the
// interpreter's own records (the interpreter never reads the settings).
#include <gtest/gtest.h>

#include "nc/check_pass.h"
#include "nc/report_display.h"
#include "runs/run_messages.h"
#include "shell/command_line.h"
#include "shell/os.h"
#include "shell/settings.h"
#include "support/settings_fixture.h"

namespace {

TEST(SettingsApply, InterpreterRecords) {
  settings_reset_records();
  g_settings.rapid_feedrate = 500;
  g_settings.progress_bar = 0;
  g_batch_mode = 1;
  app_apply_settings();
  EXPECT_EQ(500, g_nc_check_link.rapid_feedrate);
  EXPECT_EQ(0, g_nc_check_link.progress_bar);
  EXPECT_EQ(1, g_nc_report_link.batch_mode);
  EXPECT_EQ(&app_os_open_document, g_nc_report_link.open_document);
  EXPECT_EQ(&run_tell_finding, g_nc_report_link.tell_finding);  // alarms go where run findings go
  g_batch_mode = 0;
  settings_reset_records();
  app_apply_settings();
  EXPECT_EQ(0, g_nc_report_link.batch_mode);
  g_nc_report_link = NcReportLink{};
  g_nc_check_link = NcCheckLink{999999999.0, 0};
}

}  // namespace
