// run_findings_test.cpp - what a run meets and goes on past must be told, and what the machine
// does it must do: a tool change to a tool the table lacks (the tool in the spindle stays, a log
// line, a box after the run in the window), an inch program (one log line per run, numbers read
// as millimetres), the start point on the block's top corner whatever the work offset, canned-cycle
// repeats under G91 after a cycle given in G90. Each cut is checked against closed forms.
#include "runs/run_fixture.h"
#include "shell/model_commands.h"

namespace {

class RunFindings : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    app_set_log_dir(dir.c_str());
  }
  void TearDown() override {
    if (g_log_file) app_close_log();
    app_set_log_dir("");
    RunTest::TearDown();
  }
  std::string log() {
    if (g_log_file) app_close_log();
    return lf_text(read_file(dir + "paldex.log"));
  }
  // A fresh block and start for the next run of a table.
  void fresh(double top_z = 0.0) {
    make_block(201, 201, 0.5, top_z);
    use_tool(1);
    set_start(50.0, 50.0, 20.0);
  }
  std::vector<float> grid() const { return std::vector<float>(g_work.heights, g_work.heights + g_work.cell_count); }
  void use_controller(const std::string& text) { ASSERT_TRUE(load_nc_controller_text(text, "findings.CTL")); }
};

// A slot with tool 1 (D10), the tool change of the case on line 4, more slot, a second slot.
std::string slot_program(const std::string& change) {
  return "G90 G00 X10. Y20. Z5.\n"
         "G01 Z-2. F500.\n"
         "X40.\n" +
         change +
         "\n"
         "X80.\n"
         "Y60.\n"
         "G00 Z20.\n"
         "M30\n";
}

// The change cannot happen: the rest is cut with tool 1, as without the change, and the run
// says so with the line and both tools (in the log at once, in the window in a box afterwards).
TEST_F(RunFindings, AToolChangeToAToolNotInTheTableKeepsTheToolAndIsTold) {
  struct Case {
    const char* name;
    int atc;
    const char* change;  // line 4, and line 5 when the change needs an M06 of its own
    int told_line;
  } cases[] = {
      {"DIRECT T9", ATC_DIRECT, "T9", 4},
      {"DIRECT T9 M06", ATC_DIRECT, "T9 M06", 4},
      {"WAIT T9, then M06", ATC_WAIT, "T9\nM06", 5},
      {"WAIT2 T9 M06", ATC_WAIT2, "T9 M06", 4},
  };
  program(slot_program("(no change)"));
  run();
  std::vector<float> kept = grid();
  fresh();
  program(slot_program("T5 M06"));  // tool 5 is D6: a real change cuts a narrower slot
  run();
  ASSERT_NE(grid(), kept);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int window = 0; window < 2; window++) {
      fresh();
      gui_double_reset();
      g_machine.atc_type = c.atc;
      g_run_batch.unattended = !window;
      if (!window) g_run_batch.run_digit = 6;  // the batch's -X6: errors go to the open log
      program(slot_program(c.change));
      run();
      EXPECT_EQ(0, g_run.error_code);
      EXPECT_EQ(1, g_current_tool);
      EXPECT_TRUE(grid() == kept);
      char line[128];
      snprintf(line, sizeof line, "NC line %d: tool 9 is not in the tool table; tool 1 stays in the spindle", c.told_line);
      std::string text = log();
      EXPECT_EQ(1u, count_of(text, line)) << text;
      EXPECT_EQ(1u, count_of(text, "tool 9 is not")) << text;
      remove((dir + "paldex.log").c_str());
      if (window) {
        char caption[128];
        snprintf(caption, sizeof caption, "Tool 9 is not in the tool table(%dLine) - Cut on with tool 1", c.told_line);
        ASSERT_EQ(1u, g_gui_double.boxes.size()) << box_captions();
        EXPECT_EQ(caption, g_gui_double.boxes[0].caption);
        EXPECT_EQ(g_nc_path, g_gui_double.boxes[0].text);
      } else {
        EXPECT_TRUE(g_gui_double.boxes.empty()) << box_captions();
      }
    }
  }
  g_run_batch.unattended = 0;
}

// The next run that finds nothing shows nothing: a finding belongs to its own run.
TEST_F(RunFindings, AFindingIsShownAfterItsOwnRunOnly) {
  program(slot_program("T9"));
  run();
  ASSERT_EQ(1u, g_gui_double.boxes.size()) << box_captions();
  gui_double_reset();
  fresh();
  program(slot_program("T2"));
  run();
  EXPECT_TRUE(g_gui_double.boxes.empty()) << box_captions();
  EXPECT_EQ(2, g_current_tool);
}

// G20 is kept as a code: every number stays millimetres (the slot is 30 mm long and 1 deep,
// not 762 by 25.4), and each run says it once, at the first G20, however many follow.
TEST_F(RunFindings, AnInchProgramIsToldOncePerRunAndCutInMillimetres) {
  program("G20 G90 G00 X10. Y20. Z5.\nG01 Z-1. F300.\nG20 X40.\nG20\nG00 Z20.\nM30\n");
  for (int n = 1; n <= 2; n++) {
    fresh();
    run();
    EXPECT_EQ(0, g_run.error_code);
    EXPECT_FLOAT_EQ(-1.0f, height_at(25.0, 20.0));
    EXPECT_FLOAT_EQ(-1.0f, height_at(40.0, 20.0));
    EXPECT_FLOAT_EQ(0.0f, height_at(46.0, 20.0));
    std::string text = log();
    EXPECT_EQ((size_t)n, count_of(text, "G20 selects inch")) << text;
    EXPECT_EQ((size_t)n, count_of(text, "NC line 1: G20 selects inch; the program's numbers are read as millimetres")) << text;
  }
  fresh();
  program("G21 G90 G00 X10. Y20. Z5.\nG01 Z-1. F300.\nX40.\nG00 Z20.\nM30\n");
  run();
  std::string text = log();
  EXPECT_EQ(2u, count_of(text, "G20")) << text;  // a metric program adds nothing
}

std::string controller_with_g54(double x, double y, double z) {
  char line[96];
  snprintf(line, sizeof line, "MEMORY G54= (%f,%f,%f)\n", x, y, z);
  return std::string(
             "PRODUCT NORMAL\nUNIT 1/1000\nDECIMAL POINT=YES\nINITIAL PLANE XY\nRETURN LEVEL INITIAL\n"
             "G00MODE LINE\n") +
         line;
}

// The block lies in machine coordinates. Placed on its top corner, the tool stands there
// physically whatever the work offset: an incremental slot from the start point is 5 deep at
// the block's edge under every offset, and the safe retract "G53 G00 Z50." that real programs
// start with meets nothing, also on a block below machine zero.
TEST_F(RunFindings, TheStartPointIsTheBlocksTopCornerWhateverTheWorkOffset) {
  struct Case {
    double offset[3];
    double top;
  } cases[] = {
      {{0, 0, 0}, 30.0}, {{0, 0, -10}, 30.0}, {{0, 0, 12.5}, 30.0}, {{25, -40, -68.5}, 30.0},
      {{0, 0, -70}, -70.0}, {{0, 0, 0}, -70.0}, {{10, 10, -300}, -70.0},
  };
  std::vector<float> first[2];
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset[0] << "," << c.offset[1] << "," << c.offset[2] << " top " << c.top);
    use_controller(controller_with_g54(c.offset[0], c.offset[1], c.offset[2]));
    int slot = c.top < 0;
    fresh(c.top);
    app_place_control_point(CONTROL_POINT_BOX_TOP, nullptr);
    program("G91 G01 Z-5. F300.\nX20.\nY30.\nM30\n");
    run();
    EXPECT_EQ(0, g_run.error_code);
    EXPECT_FLOAT_EQ((float)(c.top - 5.0), height_at(0.0, 0.0));
    EXPECT_FLOAT_EQ((float)(c.top - 5.0), height_at(20.0, 15.0));
    EXPECT_FLOAT_EQ((float)c.top, height_at(30.0, 0.0));
    EXPECT_FLOAT_EQ((float)c.top, height_at(20.0, 40.0));
    if (first[slot].empty()) first[slot] = grid();
    EXPECT_TRUE(grid() == first[slot]);
    fresh(c.top);
    app_place_control_point(CONTROL_POINT_BOX_TOP, nullptr);
    gui_double_reset();
    program("G53 G00 Z50.\nG90 G00 X30. Y30.\nM30\n");
    run();
    EXPECT_EQ(0, g_run.error_code);
    EXPECT_TRUE(g_gui_double.boxes.empty()) << box_captions();
    for (uint32_t k = 0; k < g_work.cell_count; k++) ASSERT_EQ((float)c.top, g_work.heights[k]) << k;
  }
}

// The current point is raised to the block's top physically too: from 20 above the work origin,
// with the origin 10 below machine zero, the tool stands 10 below the top and is lifted to it.
TEST_F(RunFindings, TheCurrentPointIsRaisedToTheBlocksTopThroughTheWorkOffset) {
  use_controller(controller_with_g54(0, 0, -10));
  fresh(30.0);
  set_start(50.0, 50.0, 20.0);
  app_place_control_point(CONTROL_POINT_CURRENT, nullptr);
  program("G91 G01 Z-5. F300.\nX20.\nM30\n");
  run();
  EXPECT_EQ(0, g_run.error_code);
  EXPECT_FLOAT_EQ(25.0f, height_at(50.0, 50.0));
  EXPECT_FLOAT_EQ(25.0f, height_at(70.0, 50.0));
  // A point already above the top stays where it is.
  fresh(30.0);
  set_start(50.0, 50.0, 45.0);
  app_place_control_point(CONTROL_POINT_CURRENT, nullptr);
  run();
  EXPECT_FLOAT_EQ(30.0f, height_at(50.0, 50.0));
}

// A cycle given in G90 and repeated by a G91 block with L: one hole where the cycle block puts
// it, then six more, each one increment further, 3 deep (Z-3. absolute) and nothing between.
TEST_F(RunFindings, AnIncrementalRepeatUnderAnAbsoluteCycleDrillsEveryHole) {
  struct Case {
    const char* repeat;
    std::vector<double> holes;  // X of each hole on Y50
  } cases[] = {
      {"G91 X12. L6", {10, 22, 34, 46, 58, 70, 82}},
      {"G91 X12. K6", {10, 22, 34, 46, 58, 70, 82}},
      {"G90 X22. L6", {10, 22}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.repeat);
    fresh();
    program(std::string("G90 G98 G00 X10. Y50. Z10.\nG81 X10. Y50. Z-3. R2. F200.\n") + c.repeat +
            "\nG80\nG90 G00 Z20.\nM30\n");
    run();
    EXPECT_EQ(0, g_run.error_code);
    for (double x : c.holes) {
      EXPECT_FLOAT_EQ(-3.0f, height_at(x, 50.0)) << x;
      EXPECT_FLOAT_EQ(0.0f, height_at(x + 6.0, 50.0)) << x;  // the D10 hole ends 5 from its centre
    }
    // Every cut cell is 3 deep, and the cut cells are the holes' discs (pi 5^2 over the cell
    // area, within the cells their rims split).
    int cut = 0;
    for (uint32_t k = 0; k < g_work.cell_count; k++) {
      if (g_work.heights[k] == 0.0f) continue;
      EXPECT_FLOAT_EQ(-3.0f, g_work.heights[k]) << k;
      cut++;
    }
    double disc = 3.14159265358979 * 25.0 / g_work.cell_area;
    EXPECT_NEAR(cut / (double)c.holes.size(), disc, 0.1 * disc);
  }
}

}  // namespace
