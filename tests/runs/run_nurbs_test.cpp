// The machining run's stepping along a NURBS curve: one step per piece of each span at the move
// pitch, ending exactly on the curve's end, drawn by mode, the kind 0 at the block end.
#include "run_fixture.h"

#include "nc/nurbs.h"

namespace {

// Order 2 (a polyline) through (50,50), (52.5,50), (52.5,52) at Z -1; knots 0 0 1 2 2: spans of
// 2.5 and 2 mm, so three pieces each at a pitch of 1.
const char kCurve[] =
    "G90 G01 X50. Y50. Z-1. F100.\n"
    "G06.2 P2 K0. X50. Y50. Z-1.\n"
    "K0. X52.5 Y50.\n"
    "K1. X52.5 Y52.\n"
    "K2.\nK2.\n"
    "M30\n";

std::vector<std::string> tool_positions(void) {
  std::vector<std::string> tool;
  for (const std::string& c : g_gui_double.calls)
    if (c.rfind("tool_at ", 0) == 0) tool.push_back(c.substr(8));
  return tool;
}

TEST_F(RunTest, NurbsCurveStepsItsSpansAtThePitch) {
  g_gui_double.record_steps = 1;
  g_run_settings.frame_ms = 0;  // a picture at every step
  g_work.move_pitch = 1.0;
  set_start(50.0, 50.0, -1.0);
  program(kCurve);
  long before = g_run.steps;
  run(RUN_COMMAND_REAL);
  EXPECT_EQ(6, g_run.steps - before);
  // The first block does not move and draws the tool where it stands; then the curve's steps.
  std::vector<std::string> tool = tool_positions();
  ASSERT_GE(tool.size(), 7u);
  EXPECT_EQ("50.000,50.000,-1.000", tool[0]);
  const char* want[] = {"50.833,50.000,-1.000", "51.667,50.000,-1.000", "52.500,50.000,-1.000",
                        "52.500,50.667,-1.000", "52.500,51.333,-1.000", "52.500,52.000,-1.000"};
  for (int i = 0; i < 6; i++) EXPECT_EQ(want[i], tool[1 + i]) << i;
  EXPECT_DOUBLE_EQ(52.5, g_nc_modal.current_position[0]);
  EXPECT_DOUBLE_EQ(52.0, g_nc_modal.current_position[1]);
  EXPECT_EQ(0, g_nurbs.allocated);  // the run frees the curve
}

// A skip run draws the curve once, at its last step.
TEST_F(RunTest, NurbsCurveInASkipRunIsDrawnAtItsEnd) {
  g_gui_double.record_steps = 1;
  g_run_settings.frame_ms = 0;  // a picture at every step
  g_work.move_pitch = 1.0;
  set_start(50.0, 50.0, -1.0);
  program(kCurve);
  run(RUN_COMMAND_SKIP);
  std::vector<std::string> tool = tool_positions();
  ASSERT_GE(tool.size(), 2u);
  EXPECT_EQ("52.500,52.000,-1.000", tool[1]);  // after the first block's tool: the curve's end
  for (const std::string& t : tool) EXPECT_NE("50.833,50.000,-1.000", t);
}

}  // namespace
