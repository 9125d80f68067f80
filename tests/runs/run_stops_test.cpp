// Stops of a run: programmed stops, single block, stop strings, the pause and abort keys, wait
// M-codes; a paused run resumed gives what a run that never stopped gives.
#include "runs/run_fixture.h"
#include "runs/run_high_speed.h"

namespace {

struct RunResult {
  std::vector<float> heights;
  std::vector<uint8_t> attrs;
  std::vector<int32_t> lines;
  std::string limit_log;
  double end[3];
};

RunResult snapshot(void) {
  RunResult r;
  const WorkModel& w = g_work;
  r.heights.assign(w.heights, w.heights + w.cell_count);
  r.attrs.assign(w.attrs, w.attrs + w.cell_count);
  r.lines.assign(w.line_numbers, w.line_numbers + w.cell_count);
  r.limit_log = read_file("limitp.txt");
  memcpy(r.end, g_nc_modal.current_position, sizeof r.end);
  return r;
}

const char STOP_PROGRAM[] =
    "G90 G00 X20. Y20. Z5.\n"
    "G01 Z-1. F300.\n"
    "X40.\n"
    "G03 X50. Y30. I0. J10.\n"
    "G01 Y60.\n"
    "G00 Z5.\n"
    "G81 X70. Y70. Z-2. R1. F100.\n"
    "X80. Y80.\n"
    "G80\n"
    "G00 Z20.\n"
    "M30\n";

}  // namespace

class RunStopTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    // Tool 1 lists every step above a small removal area, so the run writes a log as it cuts.
    g_tool_table.load_limits[1].mode = LOAD_LIMITP;
    for (float& l : g_tool_table.load_limits[1].limits) l = 3.0f;
    program(STOP_PROGRAM);
  }
  RunResult fresh_run(int stop_mode, int* pauses) {
    make_block(201, 201, 0.5, 0.0);
    set_start(50.0, 50.0, 20.0);
    g_controller.stop_mode = stop_mode;
    *pauses = run();
    EXPECT_EQ(RUN_IDLE, g_run.mode);
    EXPECT_EQ(0, g_run.error_code) << box_captions();
    return snapshot();
  }
};

TEST_F(RunStopTest, SingleBlockResumedAtEveryStopMatchesANonStopRun) {
  int pauses = 0;
  RunResult plain = fresh_run(STOP_NONE, &pauses);
  EXPECT_EQ(0, pauses);
  EXPECT_NE(std::string::npos, plain.limit_log.find(":X"));  // the log holds records
  RunResult stepped = fresh_run(STOP_SINGLE_BLOCK, &pauses);
  EXPECT_GE(pauses, 9);  // once before every block line but the first
  EXPECT_TRUE(plain.heights == stepped.heights);
  EXPECT_TRUE(plain.attrs == stepped.attrs);
  EXPECT_TRUE(plain.lines == stepped.lines);
  EXPECT_EQ(plain.limit_log, stepped.limit_log);
  EXPECT_EQ(0, memcmp(plain.end, stepped.end, sizeof plain.end));
  // Every pause left the window side a timer of 500 ms and released the drawing context.
  EXPECT_EQ((size_t)pauses, g_gui_double.timers.size());
  for (int ms : g_gui_double.timers) EXPECT_EQ(500, ms);
}

TEST_F(RunStopTest, ProgrammedStopsAndStopStrings) {
  struct Case {
    int mode;
    const char* stop_line;
    int pauses;
  } cases[] = {
      {STOP_M00, "M00", 1}, {STOP_M00, "M01", 0}, {STOP_M00_M01, "M01", 1}, {STOP_M00_M01, "M03", 0},
      {STOP_DEFINED, "(HALT)", 1},
  };
  snprintf(g_controller.stop_strings[0], sizeof g_controller.stop_strings[0], "HALT");
  g_controller.stop_string_count = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stop_line);
    gui_double_reset();
    gui_double_install_run_hooks();
    make_block(201, 201, 0.5, 0.0);
    set_start(50.0, 50.0, 20.0);
    g_controller.stop_mode = c.mode;
    program(std::string("G90 G00 X50. Y50. Z1.\nG01 Z-1. F100.\n") + c.stop_line + "\nX60.\nM30\n");
    run_machining_command(g_run_window.window, RUN_COMMAND_REAL);
    EXPECT_EQ(c.pauses == 1, g_run.resume == 1);
    if (g_run.resume) {
      // Paused before the stop line: it is shown, nothing after it is cut yet.
      EXPECT_EQ(1, gui_double_count(std::string("block_panes 3 ") + c.stop_line));
      EXPECT_FLOAT_EQ(0.0f, height_at(58.0, 50.0));
      EXPECT_EQ(RUN_COMMAND_REAL, run_resume_command_id());
      EXPECT_EQ(1, gui_double_count("disable_menus"));
      run_machining_command(g_run_window.window, run_release_paused_run());
    }
    EXPECT_EQ(RUN_IDLE, g_run.mode);
    EXPECT_FLOAT_EQ(-1.0f, height_at(58.0, 50.0));
  }
}

TEST_F(RunStopTest, PauseKeyOnlyInTheForeground) {
  g_gui_double.key_down_after[g_run_settings.stop_key] = 0;
  g_gui_double.foreground = 0;
  run_machining_command(g_run_window.window, RUN_COMMAND_RESULT);
  EXPECT_EQ(RUN_IDLE, g_run.mode);  // another window had the focus: the key does nothing
  make_block(201, 201, 0.5, 0.0);
  g_gui_double.foreground = 1;
  run_machining_command(g_run_window.window, RUN_COMMAND_RESULT);
  EXPECT_EQ(1, g_run.resume);
  EXPECT_DOUBLE_EQ(0.0, removed_volume());  // paused before the first block
  g_gui_double.key_down_after.clear();
  run_machining_command(g_run_window.window, run_release_paused_run());
  EXPECT_EQ(RUN_IDLE, g_run.mode);
  EXPECT_GT(removed_volume(), 0.0);
}

// Tab held during a drawn run redraws the info panel at every block, only while the program's
// window is in the foreground; the run goes on to its end.
TEST_F(RunStopTest, TabRedrawsTheInfoPanelAtEveryBlockInTheForeground) {
  enum { VK_TAB_KEY = 9 };
  int panels[2];
  for (int foreground = 0; foreground <= 1; foreground++) {
    make_block(201, 201, 0.5, 0.0);
    gui_double_reset();
    gui_double_install_run_hooks();
    g_gui_double.key_down_after[VK_TAB_KEY] = 0;
    g_gui_double.foreground = foreground;
    run(RUN_COMMAND_SKIP);
    EXPECT_EQ(RUN_IDLE, g_run.mode);
    EXPECT_EQ(0, g_run.error_code);
    panels[foreground] = gui_double_count("info_panel");
  }
  EXPECT_GE(panels[1] - panels[0], 10) << "one more panel for each of the program's blocks";
}

TEST_F(RunStopTest, AbortKeyEndsTheRunQuietlyAndPutsTheToolBack) {
  g_gui_double.key_down_after[g_run_settings.escape_key] = 15;  // a few steps into the cut
  run_machining_command(g_run_window.window, RUN_COMMAND_REAL);
  EXPECT_EQ(RUN_IDLE, g_run.mode);
  EXPECT_EQ(0, g_run.error_code);
  EXPECT_TRUE(g_gui_double.boxes.empty());
  EXPECT_DOUBLE_EQ(20.0, g_nc_modal.current_position[2]);  // back at the start
  EXPECT_DOUBLE_EQ(-1.0, g_run.abort_position[2]);          // where it stopped, for the I/J keys
  EXPECT_GT(removed_volume(), 0.0);
  EXPECT_FLOAT_EQ(0.0f, height_at(60.0, 60.0));
}

TEST_F(RunStopTest, WaitMCodeWaitsForItsMarkerFile) {
  g_controller.wait_count = 2;
  g_controller.wait_codes[0] = 100;
  snprintf(g_controller.wait_files[0], sizeof g_controller.wait_files[0], "WAIT100.TXT");
  g_controller.wait_codes[1] = 100;
  snprintf(g_controller.wait_files[1], sizeof g_controller.wait_files[1], "OTHER.TXT");
  app_os_remove_file("WAIT100.TXT");
  app_os_remove_file("OTHER.TXT");
  program("G90 G00 X50. Y50. Z1.\nG01 Z-1. F100. M100\nX60.\nM30\n");
  run_machining_command(g_run_window.window, RUN_COMMAND_RESULT);
  ASSERT_EQ(1, g_run.resume);
  EXPECT_EQ(1, g_run.wait_flag);
  EXPECT_EQ("", read_file("WAIT100.TXT"));
  EXPECT_EQ(1, app_os_file_exists("WAIT100.TXT"));
  EXPECT_EQ(0, app_os_file_exists("OTHER.TXT"));  // only the first entry of the code
  EXPECT_EQ(100, g_gui_double.timers.back());
  EXPECT_EQ(0, run_release_paused_run());         // the G key does not end a wait
  EXPECT_EQ(0, run_poll_paused_run());            // the marker is still there
  ASSERT_EQ(1, app_os_remove_file("WAIT100.TXT"));
  int id = run_poll_paused_run();
  EXPECT_EQ(RUN_COMMAND_RESULT, id);
  run_machining_command(g_run_window.window, id);
  EXPECT_EQ(RUN_IDLE, g_run.mode);
  EXPECT_FLOAT_EQ(-1.0f, height_at(58.0, 50.0));
  EXPECT_EQ(-1, run_poll_paused_run());
}

TEST_F(RunStopTest, WaitMarkerNeverTruncatesAFileAndIsAPlainName) {
  g_controller.wait_count = 1;
  g_controller.wait_codes[0] = 100;
  snprintf(g_controller.wait_files[0], sizeof g_controller.wait_files[0], "KEEP.TXT");
  ASSERT_TRUE(write_file("KEEP.TXT", "precious"));
  program("G90 G00 X50. Y50. Z1. M100\nG01 Z-1. F100.\nM30\n");
  run_machining_command(g_run_window.window, RUN_COMMAND_RESULT);
  EXPECT_EQ(1, g_run.wait_flag);
  EXPECT_EQ("precious", read_file("KEEP.TXT"));
  run_abandon_paused_run();
  app_os_remove_file("KEEP.TXT");
  // A name that leads out of the current folder is not created and holds nothing up.
  snprintf(g_controller.wait_files[0], sizeof g_controller.wait_files[0], "..\\x.nc");
  run_machining_command(g_run_window.window, RUN_COMMAND_RESULT);
  EXPECT_EQ(RUN_IDLE, g_run.mode);
  EXPECT_EQ(0, app_os_file_exists("../x.nc"));
}

TEST_F(RunStopTest, AStalePauseRequestNeverStopsTheNextRun) {
  g_run.pause_request = 1;
  run_machining_command(g_run_window.window, RUN_COMMAND_RESULT);
  EXPECT_EQ(RUN_IDLE, g_run.mode);
  EXPECT_EQ(0, g_run.resume);
}

TEST_F(RunStopTest, APausedRunRefusesOtherRunsAndResumesOnlyInItsMode) {
  g_controller.stop_mode = STOP_SINGLE_BLOCK;
  run_machining_command(g_run_window.window, RUN_COMMAND_SKIP);
  ASSERT_EQ(1, g_run.resume);
  EXPECT_EQ(1, run_is_active());
  double before = removed_volume();
  run_machining_command(g_run_window.window, RUN_COMMAND_RESULT);  // a second run
  run_machining_command(g_run_window.window, RUN_COMMAND_BASE + RUN_REAL);  // resume in another mode
  EXPECT_EQ(1, g_run.resume);
  EXPECT_EQ(RUN_SKIP, g_run.mode);
  EXPECT_DOUBLE_EQ(before, removed_volume());
  run_machining_command(g_run_window.window, RUN_COMMAND_BASE + RUN_SKIP);
  EXPECT_EQ(1, g_run.resume);  // the next block stops again
}

TEST_F(RunStopTest, AbandoningAPausedRunReleasesItsResources) {
  cut_free_worker_buffers();
  g_cut_settings.slices = 2;
  cut_alloc_worker_buffers(2, 0);
  g_controller.stop_mode = STOP_SINGLE_BLOCK;
  g_run_settings.progress_bar = 1;
  run_machining_command(g_run_window.window, RUN_COMMAND_RESULT);
  run_machining_command(g_run_window.window, RUN_COMMAND_BASE + RUN_RESULT);
  run_machining_command(g_run_window.window, RUN_COMMAND_BASE + RUN_RESULT);
  ASSERT_EQ(1, g_run.resume);
  EXPECT_NE(nullptr, g_limit_log.output.f);
  EXPECT_EQ(1, g_cut_pool.started);  // a paused run keeps its workers
  EXPECT_EQ(1, g_gui_double.progress_open);  // and its progress display
  run_abandon_paused_run();
  g_run_settings.progress_bar = 0;
  EXPECT_EQ(0, g_gui_double.progress_open);
  EXPECT_EQ(0, run_is_active());
  EXPECT_EQ(0, g_cut_pool.started);
  EXPECT_EQ(nullptr, g_limit_log.output.f);
  EXPECT_EQ(nullptr, g_nc_file);
  EXPECT_DOUBLE_EQ(20.0, g_nc_modal.current_position[2]);
  EXPECT_EQ(3, gui_double_count("enable_menus"));  // two resumes and the abandon
  cut_free_worker_buffers();
  g_cut_settings.slices = 0;
  // The next run starts with its own first line, not the line held for the abandoned one.
  make_block(201, 201, 0.5, 0.0);
  g_controller.stop_mode = STOP_NONE;
  program("G90 G01 Z-1. F100.\nM30\n", "next.nc");  // plunges where the tool stands
  run(RUN_COMMAND_RESULT);
  EXPECT_FLOAT_EQ(-1.0f, height_at(50.0, 50.0));
  EXPECT_EQ(1, line_at(50.0, 50.0));
  EXPECT_FLOAT_EQ(0.0f, height_at(40.0, 50.0));  // the held "X40." of the abandoned run
}

TEST_F(RunStopTest, UnattendedRunsNeverWait) {
  g_run_batch.unattended = 1;
  g_controller.stop_mode = STOP_SINGLE_BLOCK;
  g_gui_double.key_down_after[g_run_settings.stop_key] = 0;
  run_machining_command(g_run_window.window, RUN_COMMAND_RESULT);
  EXPECT_EQ(RUN_IDLE, g_run.mode);
  EXPECT_TRUE(g_gui_double.timers.empty());
}

// A batch run reads neither a key nor the foreground window, in the stepped and the high-speed
// run; the same run attended reads both.
TEST_F(RunStopTest, UnattendedRunsReadNoKey) {
  for (int high_speed = 0; high_speed <= 1; high_speed++) {
    for (int unattended = 0; unattended <= 1; unattended++) {
      SCOPED_TRACE(testing::Message() << (high_speed ? "high-speed" : "stepped") << (unattended ? " unattended" : ""));
      make_block(201, 201, 0.5, 0.0);
      set_start(50.0, 50.0, 20.0);
      g_run_batch.unattended = unattended;
      g_gui_double.key_reads = g_gui_double.foreground_reads = 0;
      if (high_speed) run_high_speed_command(g_run_window.window, RUN_COMMAND_HIGH_SPEED_BASE + RUN_RESULT);
      else run_machining_command(g_run_window.window, RUN_COMMAND_RESULT);
      EXPECT_EQ(RUN_IDLE, g_run.mode);
      EXPECT_EQ(0, g_run.error_code) << box_captions();
      if (unattended) {
        EXPECT_EQ(0, g_gui_double.key_reads);
        EXPECT_EQ(0, g_gui_double.foreground_reads);
      } else {
        EXPECT_GT(g_gui_double.key_reads, 0);
        EXPECT_GT(g_gui_double.foreground_reads, 0);
      }
    }
  }
}

TEST_F(RunStopTest, PeriodicRedrawEveryNthBlockWhileDrawing) {
  g_run_settings.sync_display = 3;
  run(RUN_COMMAND_SKIP);
  int skip_redraws = g_gui_double.renders;
  EXPECT_GE(skip_redraws, 3);  // 11 blocks and the cycle's moves
  make_block(201, 201, 0.5, 0.0);
  set_start(50.0, 50.0, 20.0);
  run(RUN_COMMAND_RESULT);
  EXPECT_EQ(skip_redraws, g_gui_double.renders);  // never in RUN_RESULT
}

TEST_F(RunStopTest, InterferencePausesAndTheirLogMatchAcrossSingleBlockStops) {
  // A rapid through the material with the rapid check set to pause: the run pauses at the end
  // of that block and logs it; resumed at every stop it must log and cut the same.
  g_checks.rapid_mode = RAPID_CHECK_PAUSE;
  g_checks.any_pause = 1;
  program("G90 G00 X30. Y50. Z5.\nG01 Z-1. F300.\nG00 X45.\nG01 X60.\nG00 Y60.\nG00 Z20.\nM30\n");
  app_os_remove_file("interference2.txt");
  int pauses = 0;
  RunResult plain = fresh_run(STOP_NONE, &pauses);
  std::string plain_log = read_file("interference.txt");
  EXPECT_EQ(2, pauses);  // after each rapid through the material
  RunResult stepped = fresh_run(STOP_SINGLE_BLOCK, &pauses);
  EXPECT_GT(pauses, 6);
  EXPECT_EQ(plain_log, read_file("interference.txt"));
  EXPECT_NE(std::string::npos, lf_text(plain_log).find("\nRAPID(G00)\n3:G00 X45.\n\nRAPID(G00)\n5:G00 Y60.\n"))
      << plain_log;
  EXPECT_TRUE(plain.heights == stepped.heights);
  EXPECT_TRUE(plain.lines == stepped.lines);
  EXPECT_TRUE(plain.attrs == stepped.attrs);
}

TEST_F(RunStopTest, APauseRequestAtTheEndOfTheTextStillEndsTheRun) {
  // The text ends while the cycle still owes its holes; the pause key is held all along.
  g_gui_double.key_down_after[g_run_settings.stop_key] = 0;
  program("G90 G00 X50. Y50. Z5.\nG81 X50. Y50. Z-2. R1. F100.\nX60.");
  int pauses = run(RUN_COMMAND_RESULT);
  EXPECT_EQ(RUN_IDLE, g_run.mode);
  EXPECT_LT(pauses, 100);
  EXPECT_FLOAT_EQ(-2.0f, height_at(60.0, 50.0));
}

TEST_F(RunStopTest, ALoggedRunRecordsEveryBlockWithFindingsAndNeverPauses) {
  g_checks.rapid_mode = RAPID_CHECK_PAUSE;
  g_checks.any_pause = 1;
  g_run_batch.run_digit = 5;  // -X5: errors go to the log
  app_os_remove_file("interference2.txt");
  program("G90 G00 X30. Y50. Z5.\nG01 Z-1. F300.\nG00 X45.\nG01 X60.\nG00 Y60.\nG00 Z20.\nM30\n");
  int pauses = run(RUN_COMMAND_RESULT, false);
  EXPECT_EQ(0, pauses);
  EXPECT_EQ(RUN_IDLE, g_run.mode);
  std::string log = lf_text(read_file("interference.txt"));
  EXPECT_NE(std::string::npos, log.find("\nRAPID(G00)\n3:G00 X45.\n\nRAPID(G00)\n5:G00 Y60.\n")) << log;
  // Blocks without findings add no empty records.
  size_t records = 0;
  for (size_t at = log.find("\n\n"); at != std::string::npos; at = log.find("\n\n", at + 1)) records++;
  EXPECT_EQ(1u, records) << log;  // two records: one empty line between them
  EXPECT_TRUE(g_gui_double.shell_opened.empty());  // a logged run opens no result file
}
