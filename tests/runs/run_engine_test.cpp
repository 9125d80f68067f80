// The machining run: blocks to steps, the cuts they make, the end of the run.
#include "runs/run_fixture.h"

// The view draws a uniform block as its box and only a modified model as a grid: a run that cut
// must leave the model modified, one that only moved through the air must not.
TEST_F(RunTest, ARunThatCutsLeavesTheModelModified) {
  ASSERT_EQ(WORK_UNIFORM, g_work.state);
  program("G90 G00 X20. Y50. Z5.\nG01 Z1. F300.\nX80.\nG00 Z20.\nM30\n");
  run();
  EXPECT_EQ(0, g_run.error_code) << box_captions();
  EXPECT_EQ(WORK_UNIFORM, g_work.state);
  program("G90 G00 X20. Y50. Z5.\nG01 Z-1. F300.\nG00 Z20.\nM30\n");
  run();
  EXPECT_LT(height_at(20.0, 50.0), 0.0f);
  EXPECT_EQ(WORK_MODIFIED, g_work.state);
}

TEST_F(RunTest, SlotCutsItsClosedFormVolumeAndStampsItsLine) {
  program("G90 G00 X20. Y50. Z5.\nG01 Z-2. F300.\nX80.\nG00 Z20.\nM30\n");
  run();
  EXPECT_EQ(RUN_IDLE, g_run.mode);
  EXPECT_EQ(0, g_run.error_code) << box_captions();
  double r = 5.0, L = 60.0, d = 2.0;
  double expected = (2 * r * L + fx::PI * r * r) * d;
  double band = (2 * L + 2 * fx::PI * r) * pitch / std::sqrt(2.0) * d;
  EXPECT_NEAR(expected, removed_volume(), band) << "band " << band;
  EXPECT_FLOAT_EQ(-2.0f, height_at(50.0, 50.0));
  EXPECT_EQ(3, line_at(50.0, 50.0));   // the X80 block cut the middle of the slot
  EXPECT_EQ(2, line_at(20.0, 50.0));   // the plunge cut the start
  EXPECT_FLOAT_EQ(0.0f, height_at(50.0, 60.0));
}
