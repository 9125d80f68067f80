// Tests of app_apply_settings: the subsystems' own records follow the settings at start-up and
// whenever the settings change later, and what the settings do not own is left alone.
#include <gtest/gtest.h>

#include <string>

#include "cutting/cut.h"
#include "definitions/def_files.h"
#include "definitions/tools.h"
#include "runs/run_outputs.h"
#include "shell/command_line.h"
#include "shell/settings.h"
#include "support/scratch.h"
#include "support/settings_fixture.h"

namespace {

// Loads text through the start-up path, from one fixed file in the current directory that each
// call overwrites. A failed ASSERT_TRUE returns from this helper only, so the calling test still
// goes on to its own checks.
void start(const std::string& text) {
  std::string path = current_dir() + "settings_apply.ini";
  ASSERT_TRUE(write_file(path, text));
  settings_start(path);
}

TEST(SettingsApply, StartUpFillsTheEngineAndTheDefinitionRecords) {
  // INTERFERENCE=NO and ARBOR CHECK=CUT stand together because the arbor key has its own say:
  // rapid_mode must end off while arbor_mode is still ARBOR_CHECK_CUT.
  start("[Define]\nARBOR CHECK=CUT\nHEIGHT CHECK=OUTPUT\nCHIP-W CHECK=STOP\nINTERFERENCE=NO\n"
        "RAPID FEEDRATE=5000\nthreadnc=3\nTOOL BASE POINT=BALL-CENTER\n[Optimize]\nV-VALUE=TORQUE\n");
  const CutSettings& c = g_cut_settings;
  EXPECT_EQ(c.slices, 3);
  EXPECT_EQ(c.run.arbor_mode, ARBOR_CHECK_CUT);
  EXPECT_EQ(c.run.length_mode, LIMIT_CHECK_COMPUTE);
  // The word STOP becomes the PAUSE mode, and OUTPUT above becomes COMPUTE; the file's words and
  // the enumerator names do not match one to one.
  EXPECT_EQ(c.run.tip_width_mode, LIMIT_CHECK_PAUSE);
  EXPECT_EQ(c.run.rapid_mode, RAPID_CHECK_OFF);
  EXPECT_EQ(c.run.rapid_feedrate, 5000.0);
  EXPECT_EQ(c.run.torque, 1);
  EXPECT_EQ(c.run.batch, 0);
  EXPECT_EQ(g_tool_settings.tool_base_point, BASE_BALL_CENTER);
  settings_reset_records();
}

TEST(SettingsApply, TheProgramsThatOpenTheRunOutputsReachTheRuns) {
  start("[ExecEditor]\nEXEC_PROGRAM=C:\\tools\\my editor.exe\nEXEC_MON_EDITOR=monitor.exe\n");
  EXPECT_STREQ(g_run_output_settings.opt_nc_program, "C:\\tools\\my editor.exe");
  EXPECT_STREQ(g_run_output_settings.cut_data_program, "monitor.exe");
  settings_reset_records();
}

TEST(SettingsApply, ALaterChangeReachesTheRecordsAndLeavesTheFilesAlone) {
  start("[Define]\nRAPID FEEDRATE=5000\n");
  // Proves that the start-up value had arrived, so the 2500 checked below can only come from the
  // second apply.
  ASSERT_EQ(g_cut_settings.run.rapid_feedrate, 5000.0);
  // A file command named another controller since start-up; an option dialog then changes a
  // setting and applies the settings again.
  def_set_file_path(DEF_FILE_CTL, "other.ctl");
  g_settings.rapid_feedrate = 2500.0;
  g_checks.arbor_mode = ARBOR_CHECK_STOP;
  g_settings.tool_clearance_mode = CLEARANCE_GIVEN;
  g_settings.tool_clearance = 0.25;
  app_apply_settings();
  EXPECT_EQ(g_cut_settings.run.rapid_feedrate, 2500.0);
  EXPECT_EQ(g_cut_settings.run.arbor_mode, ARBOR_CHECK_STOP);
  // Derived rather than copied: the tool record holds just an on flag, which ARBOR_CHECK_STOP must
  // set.
  EXPECT_EQ(g_tool_settings.arbor_check_on, 1);
  EXPECT_EQ(g_tool_settings.tool_clearance_mode, TOOL_CLEARANCE_VALUE);
  EXPECT_EQ(g_tool_settings.tool_clearance_value, 0.25);
  EXPECT_STREQ(g_def_files[DEF_FILE_CTL].path, "other.ctl");
  settings_reset_records();
}

TEST(SettingsApply, BatchModeReachesTheEngine) {
  std::string path = current_dir() + "settings_apply_batch.ini";
  ASSERT_TRUE(write_file(path, "[Define]\n"));
  settings_reset_records();
  // Set after the reset and before the load, so that the load itself carries the flag into the
  // engine's record.
  g_batch_mode = 1;
  strcpy(g_cmdline.settings_name, path.c_str());
  app_load_settings();
  EXPECT_EQ(g_cut_settings.run.batch, 1);
  settings_reset_records();
  app_apply_settings();
  EXPECT_EQ(g_cut_settings.run.batch, 0);
}

}  // namespace
