// The run's geometry: features cut to their closed forms, steps along lines and arcs, tool-tip
// paths, rapid paths hidden by Shift at the run start, moves above the work.
#include "runs/run_fixture.h"

#include "view/overlays.h"

namespace {

// Band of nodes a boundary of the given length can gain or lose on the grid.
double boundary_band(double perimeter, double pitch, double depth) {
  return perimeter * pitch / std::sqrt(2.0) * depth;
}

}  // namespace

TEST_F(RunTest, FeaturesCutTheirClosedFormVolumes) {
  const double r = 5.0, d = 2.0, R = 20.0, theta = fx::PI / 2;
  struct Case {
    const char* name;
    std::string nc;
    int tool;
    double volume, perimeter, depth;
  } cases[] = {
      {"slot", "G90 G00 X20. Y50.25 Z5.\nG01 Z-2. F300.\nX80.\nG00 Z20.\nM30\n", 1,
       (2 * r * 60.0 + fx::PI * r * r) * d, 2 * 60.0 + 2 * fx::PI * r, d},
      {"arc", "G90 G00 X70. Y50. Z5.\nG01 Z-2. F300.\nG03 X50. Y70. I-20. J0.\nG00 Z20.\nM30\n", 1,
       (2 * theta * R * r + fx::PI * r * r) * d, theta * (R + r) + theta * (R - r) + 2 * fx::PI * r, d},
      {"hole", "G90 G00 X30.25 Y30.25 Z10.\nG81 X30.25 Y30.25 Z-5. R2. F100.\nG80\nG00 Z20.\nM30\n", 3,
       0.0, 2 * fx::PI * 4.0, 5.0},
  };
  // Drill D8, 118 degrees: a cylinder down to the start of the point, then a cone.
  double cone = 4.0 / std::tan(59.0 * fx::PI / 180.0);
  cases[2].volume = fx::PI * 16.0 * (5.0 - cone) + fx::PI * 16.0 * cone / 3.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make_block(201, 201, 0.5, 0.0);
    use_tool(c.tool);
    set_start(50.0, 50.0, 20.0);
    program(c.nc);
    run();
    EXPECT_EQ(0, g_run.error_code) << box_captions();
    EXPECT_NEAR(c.volume, removed_volume(), boundary_band(c.perimeter, pitch, c.depth));
  }
}

// An independent picture of a flat end mill moving along a helix: the helix sampled finely, every
// node under the tool lowered to the tool's bottom at that sample.
TEST_F(RunTest, HelixMatchesAnIndependentSweep) {
  make_block(201, 201, 0.5, 0.0);
  use_tool(5);  // flat D6
  set_start(60.0, 50.0, 5.0);
  program("G90 G00 X60. Y50. Z0.\nG02 X60. Y50. Z-3. I-10. J0. F200.\nG00 Z20.\nM30\n");
  run();
  EXPECT_EQ(0, g_run.error_code) << box_captions();
  std::vector<float> want(g_work.cell_count, 0.0f);
  const int samples = 20000;
  for (int s = 0; s <= samples; s++) {
    double a = -2 * fx::PI * s / samples;  // clockwise from angle 0
    double cx = 50.0 + 10.0 * std::cos(a), cy = 50.0 + 10.0 * std::sin(a), z = -3.0 * s / samples;
    for (int iy = (int)((cy - 3.5) / pitch); iy <= (int)((cy + 3.5) / pitch); iy++) {
      for (int ix = (int)((cx - 3.5) / pitch); ix <= (int)((cx + 3.5) / pitch); ix++) {
        double dx = ix * pitch - cx, dy = iy * pitch - cy;
        if (dx * dx + dy * dy > 9.0) continue;
        float& h = want[iy * g_work.nx + ix];
        if (z < h) h = (float)z;
      }
    }
  }
  double v_want = 0;
  for (float h : want) v_want -= h * g_work.cell_area;
  // The annulus boundary (two circles) and the end cap bound the difference.
  double band = boundary_band(2 * fx::PI * 13.0 + 2 * fx::PI * 7.0, pitch, 3.0) * 0.25;
  EXPECT_NEAR(v_want, removed_volume(), band);
  EXPECT_FLOAT_EQ(-3.0f, height_at(60.0, 50.0));  // the helix ends where it started, at the bottom
}

// A real run draws frames at the display's pace, not a picture a step: a long cut is a few
// pictures, each redrawn with the tool picture's copy (the tool is shown) inside the run's
// drawing context, the last one after the last step. Minimised, the window gets one picture
// only, at the end. Drawing every step (frame_ms 0) draws each cutting step. The model is the
// same in all three.
TEST_F(RunTest, ARealRunDrawsItsStepsAtTheDisplaysPace) {
  static int minimised;
  struct Case {
    const char* name;
    int frame_ms, minimised;
  } cases[] = {{"paced", RUN_FRAME_MS, 0}, {"minimised", RUN_FRAME_MS, 1}, {"every step", 0, 0}};
  std::vector<float> model[3];
  for (int c = 0; c < 3; c++) {
    SCOPED_TRACE(cases[c].name);
    gui_double_reset();
    gui_double_install_run_hooks();
    minimised = cases[c].minimised;
    g_run_window.window_is_minimised = [] { return minimised; };
    g_run_settings.frame_ms = cases[c].frame_ms;
    make_block(801, 241, 0.05, 0.0);
    g_work.move_pitch = 0.05;  // 560 steps along X, each into a column not yet cut
    set_start(6.0, 6.0, 20.0);
    program("G90 G00 X6. Y6. Z1.\nG01 Z-1. F100.\nX34.\nG00 Z20.\nM30\n");
    run(RUN_COMMAND_REAL);
    EXPECT_EQ(RUN_IDLE, g_run.mode);
    const size_t redraws = g_gui_double.redraws.size();
    ASSERT_GT(g_run.steps, 560);
    for (const auto& r : g_gui_double.redraws) {
      EXPECT_EQ(1, r.defer) << "the changed area goes to the window with the tool picture";
      EXPECT_TRUE(r.inside_draw);
    }
    if (cases[c].frame_ms == 0) {
      EXPECT_GE(redraws, 560u);
    } else if (cases[c].minimised) {
      EXPECT_EQ(1u, redraws) << "only the end";
      EXPECT_EQ(1, g_run.frames);
    } else {
      EXPECT_GE(redraws, 1u);
      // The steps take far less than half a second; even on a slow machine a frame covers many.
      EXPECT_LT(redraws * 20, (size_t)g_run.steps);
      EXPECT_EQ((int)redraws, g_run.frames);
    }
    model[c].assign(g_work.heights, g_work.heights + g_work.cell_count);
    EXPECT_FLOAT_EQ(-1.0f, height_at(33.0, 6.0));
  }
  g_run_window.window_is_minimised = nullptr;
  g_run_settings.frame_ms = RUN_FRAME_MS;
  EXPECT_EQ(model[0], model[1]);
  EXPECT_EQ(model[0], model[2]);
}

TEST_F(RunTest, LinesAndArcsStepNoLongerThanThePitchAndEndExactly) {
  g_gui_double.record_steps = 1;
  g_run_settings.frame_ms = 0;  // a picture at every step
  g_work.move_pitch = 1.0;
  set_start(50.0, 50.0, -1.0);
  program("G90 G01 X52.5 F100.\nM30\n");
  run(RUN_COMMAND_REAL);
  std::vector<std::string> tool;
  for (const std::string& c : g_gui_double.calls)
    if (c.rfind("tool_at ", 0) == 0) tool.push_back(c.substr(8));
  // Three steps, then the motionless M30 block and the end of the run draw the tool where it
  // stands.
  std::vector<std::string> want = {"50.833,50.000,-1.000", "51.667,50.000,-1.000", "52.500,50.000,-1.000",
                                   "52.500,50.000,-1.000", "52.500,50.000,-1.000"};
  EXPECT_EQ(want, tool);

  // A clockwise quarter arc of radius 2 in 4 steps: -22.5 degrees per step.
  gui_double_reset();
  gui_double_install_run_hooks();
  g_gui_double.record_steps = 1;
  g_run_settings.frame_ms = 0;  // a picture at every step
  g_work.move_pitch = fx::PI / 4.0;  // arc length pi, 4 steps
  set_start(52.0, 50.0, -1.0);
  program("G90 G02 X50. Y48. I-2. J0. F100.\nM30\n");
  run(RUN_COMMAND_REAL);
  tool.clear();
  for (const std::string& c : g_gui_double.calls)
    if (c.rfind("tool_at ", 0) == 0) tool.push_back(c.substr(8));
  ASSERT_EQ(5u, tool.size());  // four steps and the end of the run
  char text[64];
  double a = -fx::PI / 8;
  snprintf(text, sizeof text, "%.3f,%.3f,-1.000", 50.0 + 2 * std::cos(a), 50.0 + 2 * std::sin(a));
  EXPECT_EQ(text, tool[0]);
  EXPECT_EQ("50.000,48.000,-1.000", tool[3]);
}

TEST_F(RunTest, MovesAboveTheWorkTopAreNotStepped) {
  program("G90 G00 X10. Y10. Z5.\nG01 X90. Y90. F1000.\nG00 Z30.\nZ10.\nM30\n");
  run();
  EXPECT_EQ(0, g_run.steps);
  EXPECT_DOUBLE_EQ(0.0, removed_volume());
  // A downward Z-only move into the work is stepped.
  program("G90 G00 X50. Y50. Z1.\nG01 Z-1. F100.\nM30\n");
  run();
  EXPECT_EQ(4, g_run.steps);  // 2 mm at pitch 0.5
  EXPECT_FLOAT_EQ(-1.0f, height_at(50.0, 50.0));
}

TEST_F(RunTest, LengthOffsetGivesTheToolTipPath) {
  // G54 lowers the program 30 mm; H01 lifts the spindle 30 mm: the tip follows the program.
  std::string ctl = dir + "offset.CTL";
  ASSERT_TRUE(write_file(ctl, std::string(RUN_CONTROLLER) + "MEMORY H01= 30.000000,0.000000\n"
                                                             "MEMORY G55= (0.000000,0.000000,-30.000000)\n"));
  ASSERT_TRUE(load_nc_controller(ctl));
  program("G90 G55 G00 X30. Y50. Z10.\nG43 H01 Z5.\nG01 Z-1.5 F100.\nX70.\nG00 Z50.\nM30\n");
  run();
  EXPECT_EQ(0, g_run.error_code) << box_captions();
  EXPECT_FLOAT_EQ(-1.5f, height_at(50.0, 50.0));
  EXPECT_FLOAT_EQ(0.0f, height_at(50.0, 60.0));
}

// Shift held when a path run starts hides its rapid paths (rapid moves and lines at the rapid
// feed), for the whole run; the next run without Shift shows them again.
TEST_F(RunTest, ShiftAtTheRunStartHidesRapidPaths) {
  enum { SHIFT_KEY = 16 };  // Shift's virtual-key code
  program("G90 G00 X50. Y50. Z1.\nG01 Z-1. F100.\nX60.\nM30\n");
  struct { bool shift; int rapid_style; } cases[] = {{true, VIEW_PATH_NONE}, {false, VIEW_PATH_DOTTED}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shift);
    g_gui_double.key_down_after.clear();
    if (c.shift) g_gui_double.key_down_after[SHIFT_KEY] = 0;
    run(RUN_COMMAND_TOOL_TIP_PATH);
    EXPECT_EQ(c.shift ? 1 : 0, g_run.hide_rapid_paths);
    NcMove rapid = {};
    rapid.kind = NC_RAPID;
    rapid.exec_end[0] = 10.0;
    double points[4][3];
    ViewPath path = {VIEW_PATH_NONE, 0, points, 4};
    EXPECT_EQ(c.rapid_style, view_block_path(&rapid, &path));
    NcMove line = rapid;
    line.kind = NC_LINEAR;
    line.feed = 100.0;
    EXPECT_EQ(VIEW_PATH_SOLID, view_block_path(&line, &path));  // feed moves are always drawn
  }
  g_gui_double.key_down_after.clear();
}

TEST_F(RunTest, PathModesDrawAndCutNothing) {
  program("G90 G00 X50. Y50. Z1.\nG01 Z-1. F100.\nX60.\nM30\n");
  run(RUN_COMMAND_TOOL_TIP_PATH);
  EXPECT_DOUBLE_EQ(0.0, removed_volume());
  EXPECT_EQ(3, gui_double_count("block_path 1"));
  ASSERT_EQ(1u, g_gui_double.progress_titles.size());
  EXPECT_EQ("Drawing Path", g_gui_double.progress_titles[0]);
  EXPECT_EQ(0, g_gui_double.progress_open);
  run(RUN_COMMAND_COMMAND_POINT_PATH);
  EXPECT_EQ(3, gui_double_count("block_path 2"));
  EXPECT_DOUBLE_EQ(0.0, removed_volume());
}

TEST_F(RunTest, BottomFilterKeepsCellsAboveTheWorkBottom) {
  g_work.bottom_z = -1.5;
  g_run_settings.bottom_filter = 1;
  program("G90 G00 X50. Y50. Z1.\nG01 Z-3. F100.\nM30\n");
  run();
  EXPECT_FLOAT_EQ(-1.5f, height_at(50.0, 50.0));
}

TEST_F(RunTest, ResultRunsDrillPecksInOneFeedButTheOptimisedOutputKeepsThem) {
  use_tool(3);
  program("G90 G00 X50. Y50. Z5.\nG83 X50. Y50. Z-6. R1. Q2. F100.\nG80\nG00 Z20.\nM30\n");
  run(RUN_COMMAND_RESULT);
  int one_feed = g_run.steps;
  float bottom = height_at(50.0, 50.0);
  make_block(201, 201, 0.5, 0.0);
  set_start(50.0, 50.0, 20.0);
  run(RUN_COMMAND_OPTIMISE);
  EXPECT_GT(g_run.steps, one_feed);  // the pecks go down, back up and down again
  EXPECT_FLOAT_EQ(bottom, height_at(50.0, 50.0));
}
