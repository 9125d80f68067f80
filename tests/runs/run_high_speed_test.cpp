// The high-speed run: which moves are cut whole and which are stepped, its step counts, its
// result against the machining run, pauses and the abort key, its error code, its files.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <tuple>
#include <vector>

#include "runs/run_fixture.h"
#include "runs/run_high_speed.h"

namespace {

const int HS_SKIP = RUN_COMMAND_HIGH_SPEED_BASE + RUN_SKIP;
const int HS_RESULT = RUN_COMMAND_HIGH_SPEED_BASE + RUN_RESULT;

bool file_exists(const char* name) { return std::filesystem::exists(name); }

// A ball end mill's level lines, a ramp and an XY arc, from a plunge at (20, 20).
const char BALL_MOVES[] =
    "G90 G00 X20. Y20. Z5.\n"
    "G01 Z-1. F300.\n"
    "X60.\n"
    "Y40.\n"
    "X30. Y70. Z-2.\n"
    "G02 X50. Y70. I10. J0.\n";

}  // namespace

class HighSpeedRunTest : public RunTest {
 protected:
  // Starts a high-speed run; with resume set, resumes it at every pause until it ends.
  int hs_run(int command = HS_RESULT, bool resume = true) {
    run_high_speed_command(g_run_window.window, command);
    int pauses = 0;
    while (resume && g_run.resume && pauses < 1000) {
      pauses++;
      int id = run_release_paused_run();
      if (!id) break;
      EXPECT_EQ(command, id);
      run_high_speed_command(g_run_window.window, id);
    }
    return pauses;
  }

  // Engine calls (steps or whole moves) of one move after a plunge at (20, 50).
  int calls_for(const char* move, int tool) {
    make_block(201, 201, 0.5, 0.0);
    set_start(20.0, 50.0, 20.0);
    use_tool(tool);
    program(std::string("G90 G00 X20. Y50. Z5.\nG01 Z-1. F300.\n") + move + "\nM30\n");
    hs_run();
    EXPECT_EQ(0, g_run.error_code) << move;
    return g_run.steps - 1;  // the plunge is one step
  }
};

TEST_F(HighSpeedRunTest, WithoutAWorkModelNothingHappens) {
  program("G90 G00 X20. Y50. Z5.\nG01 Z-1. F300.\nX60.\nM30\n");
  g_work.state = WORK_NONE;
  run_high_speed_command(g_run_window.window, HS_RESULT);
  EXPECT_EQ(RUN_IDLE, g_run.mode);
  EXPECT_EQ(0, g_run.high_speed);
  EXPECT_TRUE(g_gui_double.calls.empty());
  EXPECT_TRUE(g_gui_double.cursors.empty());
}

// A line is one kernel call when it is level or the tool is a ball end mill; an arc when it has
// no motion along its plane's normal and lies in the XY plane, or the tool is a ball.
TEST_F(HighSpeedRunTest, MovesAreCutWholeOrSteppedByToolAndPlane) {
  struct Case {
    const char* move;
    int tool;  // 1 flat D10, 4 ball D6
    int calls;
  };
  const Case cases[] = {
      {"X60.", 1, 1},
      {"X60. Z-2.", 1, (int)std::trunc(std::hypot(40.0, 1.0) / 0.5 + 0.99)},
      {"X60.", 4, 1},
      {"X60. Z-2.", 4, 1},
      {"G02 X40. Y50. I10. J0.", 1, 1},
      {"G02 X40. Y50. Z-2. I10. J0.", 1, (int)std::trunc(std::hypot(10 * fx::PI, 1.0) / 0.5 + 0.99)},
      {"G18 G02 X40. Z-1. I10. K0.", 1, (int)std::trunc(10 * fx::PI / 0.5 + 0.99)},
      {"G18 G03 X40. Z-1. I10. K0.", 4, 1},
      // Three quarters of a circle in Z-X has no half-arc class: the kernel hands it back.
      {"G18 G03 X30. Z-11. I10. K0.", 4, (int)std::trunc(15 * fx::PI / 0.5 + 0.99)},
      // A rotation about Z keeps an XY arc in its plane: it is still one call.
      {"G68 X20. Y50. R90.\nG02 X20. Y30. I0. J-10.", 1, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.calls, calls_for(c.move, c.tool)) << c.move << " tool " << c.tool;
}

TEST_F(HighSpeedRunTest, SteppedMovesTakeTheTruncatedStepCount) {
  // 2.005 and 2.995 pitches of an inclined line with the flat end mill.
  double l1 = 2.005 * 0.5, l2 = 2.995 * 0.5;
  char m1[64], m2[64];
  snprintf(m1, sizeof m1, "X%.6f Z%.6f", 20.0 + l1 * 0.8, -1.0 - l1 * 0.6);
  snprintf(m2, sizeof m2, "X%.6f Z%.6f", 20.0 + l2 * 0.8, -1.0 - l2 * 0.6);
  EXPECT_EQ(2, calls_for(m1, 1));
  EXPECT_EQ(3, calls_for(m2, 1));
}

// The same program cut by the machining run and by the high-speed run: the swept moves leave
// the heights fine stepping leaves, within the sagitta of half a step of the ball (pitch 0.5,
// ball radius 3: 0.0105) and the rounding of the stepped increments.
TEST_F(HighSpeedRunTest, HighSpeedRunCutsWhatTheMachiningRunCuts) {
  program(std::string(BALL_MOVES) + "G03 X70. Y70. R10.\nG00 Z5.\nM30\n");
  use_tool(4);
  make_block(201, 201, 0.5, 0.0);
  g_work.move_pitch = 0.05;
  set_start(20.0, 20.0, 20.0);
  run(RUN_COMMAND_RESULT);
  ASSERT_EQ(0, g_run.error_code);
  std::vector<float> stepped(g_work.heights, g_work.heights + g_work.cell_count);
  int machining_steps = g_run.steps;
  make_block(201, 201, 0.5, 0.0);
  g_work.move_pitch = 0.05;
  set_start(20.0, 20.0, 20.0);
  hs_run(HS_RESULT);
  ASSERT_EQ(0, g_run.error_code);
  EXPECT_LT(g_run.steps, 10);
  EXPECT_GT(machining_steps, 1000);
  double worst = 0.0;
  int lowered = 0;
  for (uint32_t k = 0; k < g_work.cell_count; k++) {
    worst = std::fmax(worst, std::fabs((double)g_work.heights[k] - (double)stepped[k]));
    lowered += g_work.heights[k] < 0.0f;
  }
  EXPECT_GT(lowered, 1000);
  EXPECT_LE(worst, 0.025 * 0.025 * 1.3 / (2.0 * 1.0) + 1e-5);
  EXPECT_EQ(RUN_IDLE, g_run.mode);
  EXPECT_EQ(0, g_run.high_speed);
  EXPECT_EQ(0, g_tool_settings.high_speed_run);
}

// The high-speed run cuts its whole moves and its stepped moves (a flat end mill's ramp, a
// helix, a plunge) on the pool's slices: every slice count leaves the heights, attributes and
// line numbers of the run without a pool, bit for bit, and the pool is stopped at the end.
// The high-speed run starts no cutting pool, whatever [Define] threadnc says: paused at its
// M00 it has none, and its cut is the cut of the run without one.
TEST_F(HighSpeedRunTest, StartsNoCuttingPool) {
  cut_free_worker_buffers();
  g_cut_settings.slices = 4;
  cut_alloc_worker_buffers(4, 0);
  make_block(401, 401, 0.25, 0.0);
  set_start(20.0, 20.0, 20.0);
  use_tool(4);
  program(std::string(BALL_MOVES) + "M00\nG00 Z5.\nM30\n");
  g_controller.stop_mode = STOP_M00;
  hs_run(HS_SKIP, false);
  ASSERT_EQ(1, g_run.resume) << "paused at its M00";
  EXPECT_EQ(0, g_cut_pool.started);
  EXPECT_EQ(0, g_cut_pool.worker_count);
  hs_run(run_release_paused_run(), true);
  EXPECT_EQ(RUN_IDLE, g_run.mode);
  EXPECT_EQ(0, g_cut_pool.started);
  cut_free_worker_buffers();
  g_cut_settings.slices = 0;
  g_controller.stop_mode = STOP_NONE;
}

TEST_F(HighSpeedRunTest, EverySliceCountCutsWhatTheRunWithoutAPoolCuts) {
  const char* more =
      "G18 G03 X70. Z-2. I10. K0.\n"
      "G17 G00 Z5.\n"
      "T1 M06\n"
      "G00 X75. Y20.\n"
      "G01 Z-1.5 F300.\n"
      "X85. Y30. Z-3.\n"
      "G02 X85. Y30. Z-4. I-5. J0.\n"
      "G01 Y80.\n"
      "G00 Z5.\n"
      "M30\n";
  program(std::string(BALL_MOVES) + more);
  auto cut_with = [&](int slices) {
    cut_free_worker_buffers();
    g_cut_settings.slices = slices;
    cut_alloc_worker_buffers(slices, 0);
    use_tool(4);
    make_block(1001, 1001, 0.1, 0.0);  // fine enough for the moves' lines to go out in chunks
    g_work.move_pitch = 0.25;
    set_start(20.0, 20.0, 20.0);
    hs_run(HS_RESULT);
    EXPECT_EQ(0, g_run.error_code) << slices;
    EXPECT_EQ(0, g_cut_pool.started) << slices;
    std::vector<float> h(g_work.heights, g_work.heights + g_work.cell_count);
    std::vector<uint8_t> a(g_work.attrs, g_work.attrs + g_work.cell_count);
    std::vector<int32_t> l(g_work.line_numbers, g_work.line_numbers + g_work.cell_count);
    return std::make_tuple(h, a, l, g_run.steps);
  };
  auto base = cut_with(0);
  int lowered = 0;
  for (float z : std::get<0>(base)) lowered += z < 0.0f;
  EXPECT_GT(lowered, 2000);
  EXPECT_GT(std::get<3>(base), 20);  // the flat end mill's moves are stepped
  for (int slices : {2, 4, 7}) {
    auto other = cut_with(slices);
    EXPECT_EQ(0, memcmp(std::get<0>(base).data(), std::get<0>(other).data(),
                        std::get<0>(base).size() * sizeof(float)))
        << slices;
    EXPECT_TRUE(std::get<1>(base) == std::get<1>(other)) << slices;
    EXPECT_TRUE(std::get<2>(base) == std::get<2>(other)) << slices;
    EXPECT_EQ(std::get<3>(base), std::get<3>(other)) << slices;
  }
  cut_free_worker_buffers();
  g_cut_settings.slices = 0;
}

// An arc of a plane tilted by G68 has no axis as its normal: the sweep formulas do not cover it,
// so it is stepped, and it cuts exactly what the machining run's steps cut.
TEST_F(HighSpeedRunTest, ArcOfATiltedPlaneIsSteppedLikeTheMachiningRun) {
  // Tilted by -30 degrees about the X axis, then shifted to Y50: the arc's ends lie at one
  // height (Z-0.866) and its middle dips to Z-5.866, so only its plane rules out the XY sweep.
  const char* prog =
      "G90 G00 X20. Y50. Z5.\n"
      "G68 X0. Y50. Z0. I1. R-30.\n"
      "G00 X20. Y0. Z5.\n"
      "G01 Z-1. F300.\n"
      "G02 X40. Y0. I10. J0.\n"
      "G69\n"
      "G00 Z5.\n"
      "M30\n";
  for (int tool : {1, 4}) {
    program(prog);
    use_tool(tool);
    make_block(201, 201, 0.5, 0.0);
    set_start(20.0, 50.0, 20.0);
    run(RUN_COMMAND_RESULT);
    ASSERT_EQ(0, g_run.error_code);
    std::vector<float> stepped(g_work.heights, g_work.heights + g_work.cell_count);
    make_block(201, 201, 0.5, 0.0);
    set_start(20.0, 50.0, 20.0);
    hs_run(HS_RESULT);
    ASSERT_EQ(0, g_run.error_code);
    EXPECT_GT(g_run.steps, 10) << "tool " << tool;  // the arc went to stepping
    int lowered = 0, differ = 0;
    for (uint32_t k = 0; k < g_work.cell_count; k++) {
      lowered += g_work.heights[k] < 0.0f;
      differ += g_work.heights[k] != stepped[k];
    }
    EXPECT_GT(lowered, 50) << "tool " << tool;
    EXPECT_EQ(0, differ) << "tool " << tool;
  }
}

TEST_F(HighSpeedRunTest, PausedSkipRunKeepsItsPictureAndResumesInItsMode) {
  program("G90 G00 X20. Y50. Z5.\nG01 Z-1. F300.\nX60.\nY60.\nG00 Z5.\nM30\n");
  g_controller.stop_mode = STOP_SINGLE_BLOCK;
  run_high_speed_command(g_run_window.window, HS_SKIP);
  ASSERT_TRUE(g_run.resume);
  EXPECT_EQ(1, g_run.high_speed);
  EXPECT_EQ(1, g_tool_settings.high_speed_run);
  EXPECT_EQ(HS_SKIP, run_resume_command_id());
  // A machining run command neither resumes it nor starts.
  run_machining_command(g_run_window.window, RUN_COMMAND_SKIP);
  EXPECT_TRUE(g_run.resume);
  int pauses = 1;
  while (g_run.resume && pauses < 50) {
    int id = run_release_paused_run();
    ASSERT_EQ(HS_SKIP, id);
    run_high_speed_command(g_run_window.window, id);
    if (g_run.resume) {
      EXPECT_EQ(RUN_SKIP, g_run.mode);
    }
    pauses++;
  }
  EXPECT_GE(pauses, 4);
  // A skip run's pause draws the tool and the triad again, never the whole window.
  EXPECT_EQ(0, gui_double_count("invalidate"));
  EXPECT_GE(gui_double_count("axis_triad"), pauses - 1);
  EXPECT_EQ(0, g_run.error_code);
  EXPECT_EQ(0, g_run.high_speed);
  EXPECT_LT(height_at(40.0, 50.0), 0.0f);
  EXPECT_LT(height_at(60.0, 55.0), 0.0f);
}

TEST_F(HighSpeedRunTest, AbandonedPausedRunLeavesTheNextRunItsOwn) {
  program("G90 G00 X20. Y50. Z5.\nG01 Z-1. F300.\nX60.\nY60.\nG00 Z5.\nM30\n");
  g_controller.stop_mode = STOP_SINGLE_BLOCK;
  run_high_speed_command(g_run_window.window, HS_RESULT);
  ASSERT_TRUE(g_run.resume);
  run_abandon_paused_run();
  EXPECT_EQ(0, g_run.high_speed);
  EXPECT_EQ(0, g_tool_settings.high_speed_run);
  EXPECT_EQ(RUN_IDLE, g_run.mode);
  run_machining_command(g_run_window.window, RUN_COMMAND_RESULT);
  ASSERT_TRUE(g_run.resume);
  EXPECT_EQ(RUN_COMMAND_RESULT, run_resume_command_id());
  run_high_speed_command(g_run_window.window, HS_RESULT);  // not its resume
  EXPECT_TRUE(g_run.resume);
  EXPECT_EQ(0, g_run.high_speed);
}

// In a result run the abort key is read between blocks only: the long stepped move under way is
// finished first. A skip run reads it after every whole move.
TEST_F(HighSpeedRunTest, AbortKeyEndsTheRunBetweenBlocks) {
  program("G90 G00 X20. Y50. Z5.\nG01 Z-1. F300.\nX60. Z-2.\nX80.\nM30\n");
  g_gui_double.key_down_after[g_run_settings.escape_key] = 3;  // during the third block
  hs_run(HS_RESULT);
  EXPECT_EQ(RUN_IDLE, g_run.mode);
  EXPECT_LT(height_at(59.0, 50.0), -1.9f);  // the inclined move was cut to its end
  EXPECT_EQ(0.0f, height_at(75.0, 50.0));   // the last line was not
  EXPECT_EQ(0, g_run.high_speed);
}

// Arbor check set to pause, length check set to stop: the plunge hits the holder and exceeds the
// blade; the run ends on the length check, and the code names it.
TEST_F(HighSpeedRunTest, ErrorCodeNamesTheCheckThatStoppedTheRun) {
  use_tool(2);  // flat D10, blade 8, holder 10 above the tip
  g_checks.arbor_mode = ARBOR_CHECK_PAUSE;
  g_checks.length_mode = LIMIT_CHECK_STOP;
  g_checks.any_pause = 1;
  program("G90 G00 X20. Y50. Z5.\nG01 Z-12. F300.\nX40.\nM30\n");
  g_run_batch.run_digit = 5;  // errors are logged, nothing waits
  hs_run(HS_RESULT);
  EXPECT_EQ(RUN_ERROR_OVER_LENGTH, g_run.error_code);
  EXPECT_GT(height_at(40.0, 50.0), -11.0f);  // ended before the line
}

// A contact left in the step result by an earlier step is no contact of a swept rapid that cuts
// nothing: with the rapid check set to stop the run goes on.
TEST_F(HighSpeedRunTest, StaleContactOfAnEarlierStepRaisesNoAlarm) {
  g_checks.rapid_mode = RAPID_CHECK_STOP;
  set_start(150.0, 50.0, -1.0);
  program("G90 G00 X180.\nG00 Z5.\nX20. Y50.\nG01 Z-1. F300.\nX60.\nM30\n");
  g_cut_result.contact = CUT_CONTACT_EDGE;
  hs_run(HS_RESULT);
  EXPECT_EQ(0, g_run.error_code) << box_captions();
  EXPECT_LT(height_at(40.0, 50.0), 0.0f);
}

// A pause-set finding is written to the short log at its block's end; the run writes none of the
// machining run's other files, and not into a detailed log the user prepared.
TEST_F(HighSpeedRunTest, FindingsGoToTheShortLogOnly) {
  for (const char* f : {"interference.txt", "interference2.txt", "limitp.txt", "limitsp.txt"})
    std::filesystem::remove(f);
  ASSERT_TRUE(write_file("interference2.txt", ""));
  use_tool(2);
  g_checks.arbor_mode = ARBOR_CHECK_PAUSE;
  g_checks.any_pause = 1;
  g_tool_table.load_limits[2].mode = LOAD_LIMITP;
  for (float& l : g_tool_table.load_limits[2].limits) l = 0.1f;
  program("G90 G00 X20. Y50. Z5.\nG01 Z-11. F300.\nX40.\nG00 Z20.\nM30\n");
  int pauses = hs_run(HS_RESULT);
  EXPECT_GE(pauses, 1);
  EXPECT_EQ(0, g_run.error_code);
  EXPECT_TRUE(file_exists("interference.txt"));
  EXPECT_NE(std::string::npos, read_file("interference.txt").find("<<< INTERFERENCE INFORMATION >>>"));
  EXPECT_EQ("", read_file("interference2.txt"));
  EXPECT_FALSE(file_exists("limitp.txt"));
  EXPECT_FALSE(file_exists("limitsp.txt"));
  EXPECT_LT(height_at(35.0, 50.0), -10.9f);  // findings pause the run, the cut goes on
  std::filesystem::remove("interference2.txt");
}

// With the subprograms kept in memory, a program edited after it was selected is read anew.
TEST_F(HighSpeedRunTest, EditedProgramIsPrescannedAgain) {
  g_controller.subprograms_in_memory = 1;
  program("G90 G00 X20. Y50. Z5.\nM98 P1\nG00 Z20.\nM30\nO1\nG01 Z-1. F300.\nX60.\nM99\n");
  nc_prescan_program();
  program("G90 G00 X20. Y50. Z5.\nM98 P1\nG00 Z20.\nM30\nO1\nG01 Z-1. F300.\nY90.\nM99\n");
  auto t = std::filesystem::last_write_time(g_nc_path);
  std::filesystem::last_write_time(g_nc_path, t + std::chrono::seconds(10));
  hs_run(HS_RESULT);
  EXPECT_EQ(0, g_run.error_code);
  EXPECT_LT(height_at(20.0, 80.0), 0.0f);
  EXPECT_EQ(0.0f, height_at(50.0, 50.0));
}

// A wait M-code pauses the high-speed run until its marker file is gone; the timer's probe then
// resumes it in its own mode.
TEST_F(HighSpeedRunTest, WaitMCodeHoldsTheRunUntilItsMarkerIsGone) {
  g_controller.wait_count = 1;
  g_controller.wait_codes[0] = 100;
  snprintf(g_controller.wait_files[0], sizeof g_controller.wait_files[0], "WAIT100.TXT");
  app_os_remove_file("WAIT100.TXT");
  program("G90 G00 X50. Y50. Z1.\nG01 Z-1. F100. M100\nX60.\nM30\n");
  run_high_speed_command(g_run_window.window, HS_SKIP);
  ASSERT_EQ(1, g_run.resume);
  EXPECT_EQ(1, g_run.wait_flag);
  EXPECT_EQ(1, g_run.high_speed);
  EXPECT_EQ(1, app_os_file_exists("WAIT100.TXT"));
  EXPECT_EQ(0, run_poll_paused_run());
  EXPECT_EQ(0.0f, height_at(58.0, 50.0));
  ASSERT_EQ(1, app_os_remove_file("WAIT100.TXT"));
  int id = run_poll_paused_run();
  EXPECT_EQ(HS_SKIP, id);
  run_high_speed_command(g_run_window.window, id);
  EXPECT_EQ(RUN_IDLE, g_run.mode);
  EXPECT_EQ(0, g_run.high_speed);
  EXPECT_FLOAT_EQ(-1.0f, height_at(58.0, 50.0));
}

// The marking tool and the radius mill have step kernels of their own (a scribe, a recessed
// centre above the ring): their moves are stepped, whatever their shape.
TEST_F(HighSpeedRunTest, MarkingToolAndRadiusMillMovesAreStepped) {
  NcMove mv;
  memset(&mv, 0, sizeof mv);
  mv.kind = NC_LINEAR;
  mv.exec_end[0] = 10.0;
  g_run.z_only_move = 0;
  use_tool(1);
  EXPECT_EQ(1, run_high_speed_sweeps(&mv));
  for (int kind : {TOOL_KIND_KEGAKI, TOOL_KIND_RADIUS}) {
    g_active_tool.tool.kind = kind;
    EXPECT_EQ(0, run_high_speed_sweeps(&mv)) << kind;
  }
  g_active_tool.tool.kind = TOOL_KIND_BALL;
  mv.kind = NC_ARC_CW;
  g_nc_modal.plane_axes[0] = 2, g_nc_modal.plane_axes[1] = 0, g_nc_modal.plane_axes[2] = 1;
  EXPECT_EQ(1, run_high_speed_sweeps(&mv));
  mv.exec_end[1] = 1.0;  // helical: the normal coordinate changes
  EXPECT_EQ(0, run_high_speed_sweeps(&mv));
  g_nc_modal.plane_axes[0] = 0, g_nc_modal.plane_axes[1] = 1, g_nc_modal.plane_axes[2] = 2;
}

// The high-speed run makes no load-limit check: a load alarm an earlier run left in the record
// is no alarm of its moves, and the record is left as it is.
TEST_F(HighSpeedRunTest, LoadAlarmOfAnEarlierRunIsNoAlarmHere) {
  g_run.load_alarm = 1;
  program("G90 G00 X20. Y50. Z5.\nG01 Z-1. F300.\nX60.\nM30\n");
  int pauses = hs_run(HS_RESULT);
  EXPECT_EQ(0, pauses);
  EXPECT_EQ(0, g_run.error_code) << box_captions();
  EXPECT_EQ(1, g_run.load_alarm);
  EXPECT_LT(height_at(40.0, 50.0), 0.0f);
}
