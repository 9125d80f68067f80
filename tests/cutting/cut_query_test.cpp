// Height queries under the tool and the required tool dimensions of the measuring check modes,
// against hand-computed values.
#include <gtest/gtest.h>

#include "tests/cutting/cut_fixture.h"

namespace {

// Each test builds a small height grid of pitch 0.5, sets a tool and compares what the engine
// returns or records with numbers worked out by hand. The state is global: a test resets the
// engine, makes the grid, sets the tool, and only then writes single heights or tool fields
// directly. The queries return their answer, while the measuring modes leave theirs in
// g_active_tool.required after a cut step. Cells are indexed row * columns + column, so 20 * 41 +
// 26 is the point (13, 10), 3 away from a tool at (10, 10).
class CutQuery : public ::testing::Test {
 protected:
  void SetUp() override {
    fx::reset_engine();
    g_cut_settings.run.arbor_mode = ARBOR_CHECK_OFF;
  }
};

// The pitch must match the 0.5 that the grids here are made with; r is the corner radius, 0 for a
// flat and d / 2 for a ball.
fx::ToolSpec tool(int kind, double d, double r) {
  fx::ToolSpec s;
  s.kind = kind;
  s.d = d;
  s.r = r;
  s.pitch = 0.5;
  return s;
}

// The grid spans 0 to 10 in X, so a tool of radius 2 at X -50 reaches no cell and the height
// passed in comes back.
TEST_F(CutQuery, TouchHeightOffTheGridIsTheGivenHeight) {
  ASSERT_TRUE(fx::make_grid(21, 21, 0.5, 3.0));
  fx::set_tool(tool(TOOL_KIND_FLAT, 4.0, 0.0));
  double p[3] = {-50.0, 5.0, -1.25};
  EXPECT_EQ(cut_tool_touch_height(p), -1.25f);
}

TEST_F(CutQuery, FlatToolRestsOnAFlatGrid) {
  ASSERT_TRUE(fx::make_grid(21, 21, 0.5, 3.0));
  fx::set_tool(tool(TOOL_KIND_FLAT, 4.0, 0.0));
  // The given height acts as a floor: from -1 the tool is lifted to the surface at 3, while 7.5 is
  // already above it and stays.
  double below[3] = {5.0, 5.0, -1.0}, above[3] = {5.0, 5.0, 7.5};
  EXPECT_EQ(cut_tool_touch_height(below), 3.0f);
  EXPECT_EQ(cut_tool_touch_height(above), 7.5f);
}

TEST_F(CutQuery, BallRestsOnOneRaisedCell) {
  ASSERT_TRUE(fx::make_grid(41, 41, 0.5, 0.0));
  fx::set_tool(tool(TOOL_KIND_BALL, 10.0, 5.0));
  g_work.heights[20 * 41 + 26] = 1.0f;  // d = 3 from the point (10, 10)
  double p[3] = {10.0, 10.0, -20.0};
  // The ball's surface at distance 3 is 5 - 4 = 1 above its tip, so a cell at 1 lets the tip down
  // to 0, level with the flat cells. Raised to 3, the cell holds the tip at 2.
  double expected = 1.0 - 5.0 + std::sqrt(25.0 - 9.0);
  EXPECT_FLOAT_EQ(cut_tool_touch_height(p), (float)std::fmax(0.0, expected));
  g_work.heights[20 * 41 + 26] = 3.0f;
  EXPECT_FLOAT_EQ(cut_tool_touch_height(p), (float)(3.0 - 5.0 + 4.0));
}

TEST_F(CutQuery, ClearanceShortensEveryDistance) {
  ASSERT_TRUE(fx::make_grid(41, 41, 0.5, 0.0));
  fx::set_tool(tool(TOOL_KIND_FLAT, 4.0, 0.0));
  // The clearance and the widened radius (2 + 1 = 3) are set together, by hand, and are put back
  // together below; with radius 2 the cell 2.5 away is out of reach.
  g_active_tool.tool_clearance = 1.0;
  g_active_tool.blade_clear_r = 3.0;
  for (int k = 0; k < 41 * 41; k++) g_work.heights[k] = -5.0f;
  g_work.heights[20 * 41 + 25] = 2.0f;  // 2.5 away: beyond the blade, within blade + clearance
  double p[3] = {10.0, 10.0, -10.0};
  EXPECT_EQ(cut_tool_touch_height(p), 2.0f);
  g_active_tool.tool_clearance = 0.0;
  g_active_tool.blade_clear_r = 2.0;
  EXPECT_EQ(cut_tool_touch_height(p), -5.0f);
}

TEST_F(CutQuery, MaxHeightOnSegment) {
  ASSERT_TRUE(fx::make_grid(41, 41, 0.5, 0.0));
  g_work.move_pitch = 1.0;
  fx::set_tool(tool(TOOL_KIND_FLAT, 1.0, 0.0));
  g_work.heights[20 * 41 + 12] = 4.0f;  // (6, 10)
  double a[3] = {4.0, 10.0, 0.0}, b[3] = {6.5, 10.0, 0.0};
  EXPECT_EQ(cut_max_height_on_segment(a, b), 4.0f);  // a sample at 4 + 2.5 * 2/3 = 5.67 reaches it
  // The move ends at X 5 and the tool's radius is 0.5, so it stops short of the raised cell at X
  // 6.
  double c[3] = {4.0, 10.0, 0.0}, d[3] = {5.0, 10.0, 0.0};
  EXPECT_EQ(cut_max_height_on_segment(c, d), 0.0f);
  // This line passes the cell at about 0.83, more than the radius of 0.5, yet the answer is 4: off
  // the axes the query may report more than the tool would touch, never relied on here as exact.
  double e[3] = {1.0, 1.0, 0.0}, f[3] = {6.0, 12.0, 0.0};  // diagonal: the widened rectangle
  EXPECT_EQ(cut_max_height_on_segment(e, f), 4.0f);
  // Wholly off the grid, the higher of the two end heights is the answer.
  double g[3] = {-100.0, -100.0, 2.0}, h[3] = {-90.0, -95.0, 3.5};
  EXPECT_EQ(cut_max_height_on_segment(g, h), 3.5f);
}

TEST_F(CutQuery, FindCellAboveScansFromTheLowestRowAndColumn) {
  ASSERT_TRUE(fx::make_grid(41, 41, 0.5, 0.0, 0, 1, 100.0, 200.0));
  fx::set_tool(tool(TOOL_KIND_FLAT, 1.0, 0.0));
  g_cut_frame.work_offset[0] = 90.0;  // program X 10 is grid X 0
  g_cut_frame.work_offset[1] = 195.0;
  g_cut_frame.work_offset[2] = 1.0;
  g_active_tool.shift = 0.5f;
  g_work.heights[12 * 41 + 30] = 2.0f;  // row 12 col 30
  g_work.heights[12 * 41 + 8] = 1.5f;   // row 12 col 8: exactly the reference height
  // Higher and in a lower column than the cell at row 12, column 30, but in a later row, so it
  // must not be the one found.
  g_work.heights[14 * 41 + 6] = 3.0f;
  double a[2] = {10.0, 5.0}, b[2] = {30.0, 30.0}, out[2] = {0, 0};
  // Reference 1 - 0.5 + 1 = 1.5: the cell at 1.5 does not count.
  ASSERT_EQ(cut_find_cell_above(a, b, 1.0, out), 1);
  // The result is in program coordinates: grid X 100 + 15 less the offset 90 gives 25, and Y 200 +
  // 6 less 195 gives 11.
  EXPECT_DOUBLE_EQ(out[0], 10.0 + 30 * 0.5);
  EXPECT_DOUBLE_EQ(out[1], 5.0 + 12 * 0.5);
  EXPECT_EQ(cut_find_cell_above(a, b, 5.0, out), 0);
  g_cut_frame.path_run = 1;  // path display runs
  EXPECT_EQ(cut_find_cell_above(a, b, 1.0, out), 0);
  g_cut_frame.path_run = 0;
  g_work.state = WORK_NONE;
  EXPECT_EQ(cut_find_cell_above(a, b, 1.0, out), 0);
}

// The measured values are cleared before and after each test, so that none carries over into
// another.
class CutRequired : public ::testing::Test {
 protected:
  void SetUp() override {
    fx::reset_engine();
    g_active_tool.required = CutRequiredValues();
  }
  void TearDown() override { g_active_tool.required = CutRequiredValues(); }
};

// Depth is positive and counts down from Z 0; the tool starts 1 above that.
void plunge(double depth) {
  fx::place(10.0, 10.0, 1.0);
  double pos[3] = {10.0, 10.0, -depth};
  CutStepRequest r = fx::request(pos);
  fx::step(&r);
}

TEST_F(CutRequired, BladeLengthAndTipWidthInUse) {
  g_cut_settings.run.length_mode = LIMIT_CHECK_COMPUTE;
  g_cut_settings.run.tip_width_mode = LIMIT_CHECK_COMPUTE;
  ASSERT_TRUE(fx::make_grid(41, 41, 0.5, 0.0));
  fx::set_tool(tool(TOOL_KIND_FLAT, 10.0, 0.0));
  // A squared radius: the edge runs from 4 out to the tool's radius of 5.
  g_active_tool.vertical_inner_r2 = 16.0;  // edge 1 wide
  plunge(3.0);
  EXPECT_DOUBLE_EQ(g_active_tool.required.required_blade_length, 3.0);
  EXPECT_DOUBLE_EQ(g_active_tool.required.required_tip_width, 5.0);  // the centre cell was cut
  EXPECT_EQ(g_cut_result.over_length + g_cut_result.over_chip, 0);
}

// With a stick-out of 3, a plunge to -5 puts the holder's lower end at -2, inside the block; a
// stick-out of 5 would bring it level with the top at 0.
TEST_F(CutRequired, ProtrusionThatClearsTheHolder) {
  g_cut_settings.run.arbor_mode = ARBOR_CHECK_COMPUTE;
  ASSERT_TRUE(fx::make_grid(41, 41, 0.5, 0.0));
  fx::ToolSpec s = tool(TOOL_KIND_FLAT, 2.0, 0.0);
  s.stick_out = 3.0;
  s.holder_count = 1;
  s.holder_d[0] = 10.0;
  s.holder_len[0] = 20.0;
  fx::set_tool(s);
  plunge(5.0);
  EXPECT_DOUBLE_EQ(g_active_tool.required.required_protrusion, 5.0);
  EXPECT_EQ(g_work.heights[20 * 41 + 26], 0.0f);  // holder cells are measured, not cut
  EXPECT_EQ(g_work.heights[20 * 41 + 20], -5.0f);
  EXPECT_EQ(g_cut_result.hit_arbor, 0);
}

// The one raised cell lies 1 outside the cutter's radius of 2. There the taper, starting at 2 with
// slope 1, is at height 3, below the cell's 4, so the two meet. Clearing it takes either a higher
// taper start or a steeper slope of 2, which over the radial 3 up to the shank gives a length of
// 6.
TEST_F(CutRequired, UnderNeckLengthAndTaperOfAOneTaperForm) {
  g_cut_settings.run.arbor_mode = ARBOR_CHECK_COMPUTE;
  ASSERT_TRUE(fx::make_grid(41, 41, 0.5, -10.0));
  fx::ToolSpec s = tool(TOOL_KIND_FLAT, 4.0, 0.0);
  s.length_mode = LENGTH_STEP2;
  s.neck_start = 2.0;
  s.neck_length = 3.0;
  s.shank_d = 10.0;  // taper slope 3 / (5 - 2) = 1
  fx::set_tool(s);
  g_work.heights[20 * 41 + 26] = 4.0f;  // r = 3, u = 1
  // The height was written straight into the grid, so the block's top is raised to match.
  g_work.top_z = 4.0;
  fx::place(10.0, 10.0, 0.0);
  double pos[3] = {10.0, 10.0, 0.0};
  CutStepRequest r = fx::request(pos);
  fx::step(&r);
  const ActiveTool& t = g_active_tool;
  double zz = 0.0 + (1.0 - t.blade_reach_margin) * 1.0;
  EXPECT_NEAR(t.required.required_neck_height, 4.0 - zz, 1e-12);
  EXPECT_NEAR(t.required.required_neck_slope, 2.0, 1e-12);  // (4 - (0 + 2 + 0)) / 1
  EXPECT_NEAR(t.required.required_taper_length, 2.0 * 3.0, 1e-12);
  EXPECT_EQ(g_work.heights[20 * 41 + 26], 4.0f);
}

}  // namespace

// Along an axis the tool meets each cell where it passes nearest: the answer is the touch
// height of the tool resting on the move, at least that of every point of the move and no
// higher than the finest sampling of it shows.
TEST_F(CutQuery, MaxHeightAlongAnAxisIsTheTouchOfTheSweptTool) {
  ASSERT_TRUE(fx::make_grid(81, 81, 0.5, 0.0));
  g_work.move_pitch = 2.0;
  fx::set_tool(tool(TOOL_KIND_BALL, 6.0, 3.0));
  // Repeatable scattered heights from 0 to 3.984: the unsigned product wraps, which is well
  // defined.
  for (int k = 0; k < 81 * 81; k++) g_work.heights[k] = (float)((k * 2654435761u) % 997) * 0.004f;
  // One move along each axis and one backwards; X 21.25 runs midway between two columns.
  struct Move {
    double a[3], b[3];
  } moves[] = {{{5, 13, 0}, {35, 13, 0}}, {{21.25, 3, 0}, {21.25, 37, 0}}, {{30, 20, 0}, {10, 20, 0}}};
  for (const Move& mv : moves) {
    float swept = cut_max_height_on_segment(mv.a, mv.b);
    float finest = -1e9f;
    for (int k = 0; k <= 4000; k++) {
      double p[3];
      for (int i = 0; i < 3; i++) p[i] = mv.a[i] + (mv.b[i] - mv.a[i]) * k / 4000.0;
      // Far below the surface, so that the cells alone decide the touch height.
      p[2] = -100.0;
      float z = cut_tool_touch_height(p);
      if (z > finest) finest = z;
    }
    EXPECT_GE(swept, finest - 1e-4f) << mv.a[0] << "," << mv.a[1];
    // The samples are at most 0.0085 apart and can just miss a cell's nearest point, so the swept
    // answer may be slightly higher; the lower bound leaves room for rounding only.
    EXPECT_LE(swept, finest + 1e-3f) << mv.a[0] << "," << mv.a[1];
  }
}
