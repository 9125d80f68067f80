// The cell rules of the main kernel, the radius-mill and marking kernels, and refused steps.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/cutting/cut_fixture.h"

namespace {

// Nodes are stored row by row, so the index is iy * nx + ix. The grids here start at the origin,
// so with a pitch of 0.5 node 20 stands at 10.0 mm and (20, 20) lies under a tool at (10, 10).
float& height_at(int ix, int iy) { return g_work.heights[iy * g_work.nx + ix]; }
uint8_t attr_at(int ix, int iy) { return g_work.attrs[iy * g_work.nx + ix]; }

// Makes one single step to the given point, however long, where fx::move_to would split it at the
// move pitch. The start is taken from g_prev_tool_position, so a test calls fx::place first: from
// z 1 to z -1 the request carries dz = -2.
int step_to(double x, double y, double z, int kind = CUT_MOVE_LINEAR, int run = fx::RESULT_RUN) {
  double pos[3] = {x, y, z};
  CutStepRequest r = fx::request(pos, kind, run);
  int rc = fx::step(&r);
  // The next request measures its motion from here, so the position advances even when the step
  // was refused or cut nothing.
  fx::place(x, y, z);
  return rc;
}

// With corner radius and side angle both 0, fx::set_tool puts the end of the flat bottom at the
// full radius d / 2. The pitch should equal that of the grid, because the reach radii and the
// clearance are computed from it.
fx::ToolSpec flat(double d, double pitch) {
  fx::ToolSpec s;
  s.kind = TOOL_KIND_FLAT;
  s.d = d;
  s.r = 0.0;
  s.pitch = pitch;
  return s;
}

// The engine keeps its settings, tool, result and previous position in globals, so they are reset
// before each test. The grid and the tool are not set up here; every test makes its own.
class CutKernel : public ::testing::Test {
 protected:
  void SetUp() override { fx::reset_engine(); }
};

TEST_F(CutKernel, TipAtTheTopIsProcessedAHairAboveIsNot) {
  // Must be set before fx::set_tool, which works out the clearance margin from it. For radius 2
  // and pitch 0.5 the margin is sqrt(2.5 * 2.5 + 0.0625) - 2, about 0.51; with the setting off it
  // is 0.
  g_tool_settings.optimise_output_run = 1;  // contact check: a cell level with the tool is near
  ASSERT_TRUE(fx::make_grid(41, 41, 0.5, 0.0));
  fx::set_tool(flat(4.0, 0.5));
  fx::place(10.0, 10.0, 0.0);
  step_to(10.0, 10.0, 0.0);
  EXPECT_EQ(g_cut_result.contact, CUT_CONTACT_NEAR);
  EXPECT_EQ(g_cut_result.cut, 0);
  // The limit is exact: a tip at the top is still processed, while 1e-9 above it the step ends
  // early. The contact must fall back from near to none, so nothing of the previous step's result
  // may remain.
  EXPECT_EQ(step_to(10.0, 10.0, 1e-9), CUT_NOTHING);
  EXPECT_EQ(g_cut_result.contact, CUT_CONTACT_NONE);
  EXPECT_EQ(g_cut_result.cut, 0);
  EXPECT_EQ(g_cut_result.direction, CUT_NO_DIRECTION);
  EXPECT_EQ(g_work.state, WORK_UNIFORM);
}

TEST_F(CutKernel, ACellLevelWithTheSurfaceIsNotCut) {
  ASSERT_TRUE(fx::make_grid(41, 41, 0.5, 0.0));
  fx::set_tool(flat(4.0, 0.5));
  fx::place(10.0, 10.0, 1.0);
  step_to(10.0, 10.0, -1.0);
  EXPECT_EQ(g_cut_result.cut, 1);
  EXPECT_EQ(height_at(20, 20), -1.0f);
  // The same depth again: the cells already stand at -1, and a cell is cut only when it is higher
  // than the tool surface.
  step_to(10.0, 10.0, -1.0);
  EXPECT_EQ(g_cut_result.cut, 0);
}

TEST_F(CutKernel, CornerAndEdgeCellsWeighAQuarterAndAHalf) {
  g_tool_settings.optimise_output_run = 1;
  ASSERT_TRUE(fx::make_grid(11, 11, 1.0, 0.0));
  // A radius of 0.25 on a pitch of 1 covers one node only, so the volume is that of a single cell.
  // The clearance reaches the neighbours at distance 1, but they must add nothing.
  fx::set_tool(flat(0.5, 1.0));
  // A border node stands for only the part of its cell inside the block. The weights of the 11 x
  // 11 nodes add up to 81 + 36 * 0.5 + 4 * 0.25 = 100, the area of the 10 x 10 block.
  struct { double x, y, weight; } cases[] = {{0, 0, 0.25}, {5, 0, 0.5}, {0, 5, 0.5}, {5, 5, 1.0},
                                             {10, 10, 0.25}};
  for (const auto& c : cases) {
    fx::place(c.x, c.y, 1.0);
    step_to(c.x, c.y, -2.0);
    EXPECT_DOUBLE_EQ(g_cut_result.volume, 2.0 * c.weight) << c.x << "," << c.y;
  }
}

TEST_F(CutKernel, CutDirectionByTheSideOfTheMotion) {
  ASSERT_TRUE(fx::make_grid(41, 41, 0.5, 0.0));
  fx::set_tool(flat(3.0, 0.5));
  fx::place(10.0, 10.0, 1.0);
  step_to(10.0, 10.0, -1.0);  // plunge
  EXPECT_EQ(g_cut_result.direction, CUT_DIRECTION_VERTICAL);
  EXPECT_EQ(attr_at(20, 20) & CELL_CUT_DIR_MASK, CUT_DIR_VERTICAL);
  // The step also goes 0.5 deeper, so cells the plunge had already lowered to -1 are cut again and
  // take a new direction. The nodes checked below lie at most 1.12 from the new centre, within the
  // radius of 1.5.
  step_to(10.5, 10.0, -1.5);  // along +X
  EXPECT_EQ(g_cut_result.direction, CUT_DIRECTION_MIXED);
  EXPECT_EQ(attr_at(22, 22) & CELL_CUT_DIR_MASK, CUT_DIR_UP);    // left of the motion
  EXPECT_EQ(attr_at(22, 18) & CELL_CUT_DIR_MASK, CUT_DIR_DOWN);  // right of it
  EXPECT_EQ(attr_at(22, 20) & CELL_CUT_DIR_MASK, 0);             // on the line
  EXPECT_EQ(attr_at(22, 22) & CELL_PEN_MASK, WORK_PEN_BITS[1]);
}

TEST_F(CutKernel, HolderCellsArePaintedOrReportedByTheArborMode) {
  fx::ToolSpec s = flat(2.0, 0.5);
  s.stick_out = 3.0;
  s.holder_count = 1;
  s.holder_d[0] = 10.0;
  s.holder_len[0] = 20.0;
  // Both modes remove the material and paint the cell; only the stop mode reports a hit and sets
  // the model's paint state. The painted column is compared with the masked bit itself, so it
  // relies on CELL_PAINTED being 1.
  struct { int mode, hit, painted; } cases[] = {{ARBOR_CHECK_CUT, 0, 1}, {ARBOR_CHECK_STOP, 1, 1}};
  for (const auto& c : cases) {
    fx::reset_engine();
    // Has to follow the reset, which replaces all the cut settings.
    g_cut_settings.run.arbor_mode = c.mode;
    ASSERT_TRUE(fx::make_grid(41, 41, 0.5, 0.0));
    fx::set_tool(s);
    fx::place(10.0, 10.0, 1.0);
    step_to(10.0, 10.0, -5.0);
    EXPECT_EQ(g_cut_result.hit_arbor, c.hit) << c.mode;
    // The holder starts at the stick-out of 3 above the tip, so at -5 + 3 = -2, and its radius of
    // 5 covers this node.
    EXPECT_EQ(height_at(26, 20), -2.0f);  // r = 3: under the holder, 3 above the tip
    EXPECT_EQ(attr_at(26, 20) & CELL_PAINTED, c.painted) << c.mode;
    EXPECT_EQ(g_work.paint_state == PAINT_MIXED, c.hit == 1) << c.mode;
  }
}

TEST_F(CutKernel, RapidCutMarksCellsButRaisesNoFlag) {
  g_cut_settings.run.rapid_mode = RAPID_CHECK_STOP;
  ASSERT_TRUE(fx::make_grid(41, 41, 0.5, 0.0));
  fx::set_tool(flat(2.0, 0.5));
  fx::place(10.0, 10.0, 1.0);
  step_to(10.0, 10.0, -1.0, CUT_MOVE_RAPID);
  EXPECT_EQ(g_cut_result.cut, 1);
  EXPECT_EQ(g_cut_result.hit_arbor + g_cut_result.hit_taper + g_cut_result.over_length +
                g_cut_result.over_chip + g_cut_result.hit_attachment,
            0);
  EXPECT_TRUE(attr_at(20, 20) & CELL_PAINTED);
  // Node 23 is at x = 11.5, which is 1.5 from the axis and outside the tool, so painting spreads
  // one node beyond the cells that were cut.
  EXPECT_TRUE(attr_at(23, 20) & CELL_PAINTED);  // neighbour of the edge cell at r = 1
  EXPECT_EQ(g_work.paint_state, PAINT_MIXED);
}

TEST_F(CutKernel, ScreenPointsAndRectangleByRunMode) {
  g_cut_view.project = fx::project;
  // A result run does not follow the view, so points and rectangle stay as they were. Batch mode
  // switches off the same updates even in a real run, and the stop cell with them.
  struct { int mode, batch, moved; } cases[] = {
      {fx::RESULT_RUN, 0, 0}, {fx::REAL_RUN, 0, 1}, {fx::SKIP_RUN, 0, 1}, {fx::REAL_RUN, 1, 0}};
  for (const auto& c : cases) {
    fx::reset_engine();
    // The reset in this loop clears the projection, so it is set again for each case.
    g_cut_view.project = fx::project;
    g_cut_settings.run.batch = c.batch;
    ASSERT_TRUE(fx::make_grid(41, 41, 0.5, 0.0));
    fx::set_tool(flat(2.0, 0.5));
    g_cut_stop_cell.cell_index = 20 * 41 + 20;
    fx::place(10.0, 10.0, 1.0);
    step_to(10.0, 10.0, -1.0, CUT_MOVE_LINEAR, c.mode);
    EXPECT_EQ(g_cut_result.cut, 1);
    int16_t sx, sy;
    fx::project(10.0, 10.0, -1.0, &sx, &sy);
    // The projected x is 10 * 8 = 80, while make_grid left 0, so equality shows that the point was
    // updated. Only the x half of the array is checked; the y values follow after cell_count
    // entries.
    EXPECT_EQ(g_work.screen_points[20 * 41 + 20] == sx, c.moved == 1) << c.mode << c.batch;
    // The reset leaves an empty rectangle whose maximum is below its minimum, and the first
    // updated point turns that round.
    EXPECT_EQ(g_cut_result.max_x >= g_cut_result.min_x, c.moved == 1) << c.mode << c.batch;
    EXPECT_EQ(g_cut_result.stop_hit, c.batch ? 0 : 1) << c.mode << c.batch;
  }
}

TEST_F(CutKernel, StopCellWithHeightConditionOnlyWhileAtThePickedHeight) {
  ASSERT_TRUE(fx::make_grid(41, 41, 0.5, 0.0));
  fx::set_tool(flat(2.0, 0.5));
  g_cut_stop_cell.cell_index = 20 * 41 + 20;
  g_cut_stop_cell.picked_height = 0.0f;
  g_cut_stop_cell.height_condition = 1;
  fx::place(10.0, 10.0, 1.0);
  step_to(10.0, 10.0, -1.0);
  EXPECT_EQ(g_cut_result.stop_hit, 1);
  // Cleared by hand so that the check below sees only what the second step sets. That step finds
  // the cell at -1, no longer at the picked height of 0.
  g_cut_result.stop_hit = 0;
  step_to(10.0, 10.0, -2.0);
  EXPECT_EQ(g_cut_result.cut, 1);
  EXPECT_EQ(g_cut_result.stop_hit, 0);
  cut_clear_stop_cell(g_work.cell_count);
  // Valid indices end at 1680 on this grid, so 1682 can match no cell.
  EXPECT_EQ(g_cut_stop_cell.cell_index, (int32_t)g_work.cell_count + 1);
  EXPECT_EQ(g_cut_stop_cell.hit, 0);
}

TEST_F(CutKernel, LineNumbersOfTheMoveNegatedForReadAheadLines) {
  ASSERT_TRUE(fx::make_grid(41, 41, 0.5, 0.0));
  fx::set_tool(flat(2.0, 0.5));
  struct { int level, read_ahead, expected; } cases[] = {{0, 0, 7}, {1, 0, 9}, {0, 1, -7}, {2, 1, -9}};
  double z = 0.0;
  for (const auto& c : cases) {
    // Each case goes 1 deeper, so that the cell is really cut and receives a new number.
    z -= 1.0;
    double pos[3] = {10.0, 10.0, z};
    CutStepRequest r = fx::request(pos);
    r.nc_level = c.level;
    r.read_ahead_line = c.read_ahead;
    fx::step(&r);
    EXPECT_EQ(g_work.line_numbers[20 * 41 + 20], c.expected);
  }
}

TEST_F(CutKernel, Length3NeckCutsWithTheFirstSectionSlopeThenTheTaper) {
  g_cut_settings.run.arbor_mode = ARBOR_CHECK_CUT;
  // The tip will be at z 0 and the top at 20, so the heights left behind are the tool profile
  // itself, up to about 9.79 at r = 4.
  ASSERT_TRUE(fx::make_grid(41, 41, 0.5, 20.0));
  fx::ToolSpec s = flat(4.0, 0.5);
  s.length_mode = LENGTH_STEP3;
  s.neck_start = 3.0;
  s.neck_length = 2.0;
  s.neck_angle = 30.0;
  s.taper_angle = 10.0;
  s.shank_d = 12.0;
  fx::set_tool(s);
  fx::place(10.0, 10.0, 0.0);
  step_to(10.0, 10.0, 0.0);
  // r = 2.5 lies in the first section (up to 2 + 2 tan 30 = 3.1547): 3 + (r - 2) / tan 30.
  double first = 3.0 + 0.5 / std::tan(30.0 * fx::PI / 180.0);
  EXPECT_FLOAT_EQ(height_at(25, 20), (float)first);
  // r = 4: the taper, from the top of the first section at 5 above the tip.
  double neck_r = 2.0 + 2.0 * std::tan(30.0 * fx::PI / 180.0);
  double taper = 5.0 + (4.0 - neck_r) / std::tan(10.0 * fx::PI / 180.0);
  EXPECT_FLOAT_EQ(height_at(28, 20), (float)taper);
  // The node lies exactly on the blade radius and still counts as blade, not neck.
  EXPECT_EQ(height_at(24, 20), 0.0f);  // the blade edge at r = 2
}

TEST_F(CutKernel, RadiusMillLeavesItsRecessedCentreAndMarksTheModelModified) {
  ASSERT_TRUE(fx::make_grid(81, 81, 0.25, 0.0));
  fx::ToolSpec s;
  s.kind = TOOL_KIND_RADIUS;
  s.d = 10.0;
  s.r = 2.0;
  s.corner_height = 3.0;  // flat width 10/2 - 2 - 2 = 1, ring centre at radius 3
  s.pitch = 0.25;
  fx::set_tool(s);
  // The nodes checked below are chosen for these radii, so the test stops here if the derived
  // profile differs.
  ASSERT_FLOAT_EQ(g_active_tool.tool.corner_offset, 1.0f);
  fx::place(10.0, 10.0, 1.0);
  step_to(10.0, 10.0, -4.0);
  EXPECT_EQ(g_cut_result.cut, 1);
  EXPECT_EQ(g_work.state, WORK_MODIFIED);
  EXPECT_FLOAT_EQ(height_at(40, 40), -1.0f);  // centre: tip + F
  EXPECT_FLOAT_EQ(height_at(52, 40), -4.0f);  // r = 3: the ring's lowest point
  // The corner centre is at -4 + 2 = -2 and this node is 1 inside the ring, which gives -2 - 1.732
  // = -3.732.
  EXPECT_FLOAT_EQ(height_at(48, 40), (float)(-2.0 - std::sqrt(4.0 - 1.0)));  // r = 2 on the ring
}

TEST_F(CutKernel, MarkingToolScribesBelowTheBackupSurface) {
  ASSERT_TRUE(fx::make_grid(41, 41, 0.5, 0.0, 1));
  fx::ToolSpec s;
  s.kind = TOOL_KIND_KEGAKI;
  s.d = 1.0;
  s.r = 0.5;
  s.height = 0.3;
  s.pen = 2;
  s.pitch = 0.5;
  fx::set_tool(s);
  fx::place(5.0, 5.0, 3.0);
  // Height plays no part for a marking tool: it scribes 0.3 below the backup surface although the
  // tip is 3 above it.
  EXPECT_EQ(step_to(6.0, 5.0, 3.0), CUT_DONE);  // far above: no return above the top
  EXPECT_FLOAT_EQ(height_at(12, 10), -0.3f);
  // The step is 1 long, but only the circle at its end is stamped: the centre node and its four
  // neighbours, 0.375 in all. The volume counts although the cut flag stays 0.
  EXPECT_NEAR(g_cut_result.volume, 0.3 * 0.25 * 5, 1e-6);  // five nodes within r 0.5
  EXPECT_EQ(g_cut_result.cut, 0);
  EXPECT_EQ(attr_at(12, 10) & CELL_PEN_MASK, WORK_PEN_BITS[2]);
  EXPECT_EQ(g_work.state, WORK_MODIFIED);
  // Depth is measured from the backup copy and not from the current height, so a second pass does
  // not go deeper.
  step_to(6.0, 5.0, 3.0);  // again: restamped, nothing removed
  EXPECT_EQ(g_cut_result.volume, 0.0);
  EXPECT_FLOAT_EQ(height_at(12, 10), -0.3f);
  EXPECT_EQ(step_to(8.0, 5.0, 3.0, CUT_MOVE_RAPID), CUT_NOTHING);
  EXPECT_EQ(height_at(16, 10), 0.0f);
  double pos[3] = {9.0, 5.0, 3.0};
  CutStepRequest r = fx::request(pos);
  // The limit is the rapid feedrate of 10000 set by fx::reset_engine; such a feed is treated like
  // a rapid move and marks nothing.
  r.feed = 20000.0;  // at or above the rapid feed limit
  EXPECT_EQ(fx::step(&r), CUT_NOTHING);
  EXPECT_EQ(height_at(18, 10), 0.0f);
}

TEST_F(CutKernel, MarkingWithPenZeroAndNoDepthOnlyPaints) {
  ASSERT_TRUE(fx::make_grid(41, 41, 0.5, 0.0, 1));
  fx::ToolSpec s;
  s.kind = TOOL_KIND_KEGAKI;
  s.d = 1.0;
  s.height = 0.0;
  s.pen = 0;
  s.pitch = 0.5;
  fx::set_tool(s);
  fx::place(5.0, 5.0, 0.0);
  step_to(6.0, 5.0, 0.0);
  EXPECT_EQ(height_at(12, 10), 0.0f);
  // The whole byte is compared, so no pen or direction bit may be set beside the paint bit.
  EXPECT_EQ(attr_at(12, 10), CELL_PAINTED);
}

TEST_F(CutKernel, MarkingWithoutABackupCopyIsRefused) {
  ASSERT_TRUE(fx::make_grid(41, 41, 0.5, 0.0, 0));
  fx::ToolSpec s;
  s.kind = TOOL_KIND_KEGAKI;
  s.d = 1.0;
  s.height = 0.3;
  s.pitch = 0.5;
  fx::set_tool(s);
  fx::place(5.0, 5.0, 0.0);
  // The backup surface is the reference for the depth, so without it the step is refused before
  // heights or model state change.
  EXPECT_EQ(step_to(6.0, 5.0, 0.0), CUT_NO_REFERENCE);
  EXPECT_EQ(height_at(12, 10), 0.0f);
  EXPECT_EQ(g_work.state, WORK_UNIFORM);
}

TEST_F(CutKernel, BadRequestsCutNothing) {
  ASSERT_TRUE(fx::make_grid(41, 41, 0.5, 0.0));
  fx::set_tool(flat(2.0, 0.5));
  fx::place(10.0, 10.0, 1.0);
  double pos[3] = {10.0, 10.0, -1.0};
  struct { const char* name; void (*spoil)(CutStepRequest*); } cases[] = {
      {"zero pitch", [](CutStepRequest* r) { r->pitch = 0.0; }},
      {"negative pitch", [](CutStepRequest* r) { r->pitch = -0.5; }},
      {"NaN pitch", [](CutStepRequest* r) { r->pitch = std::nan(""); }},
      {"NaN position", [](CutStepRequest* r) { r->position[0] = std::nan(""); }},
      {"infinite step", [](CutStepRequest* r) { r->dz = INFINITY; }},
      {"no layers", [](CutStepRequest* r) { r->heights = nullptr; }},
      {"sizes disagree", [](CutStepRequest* r) { r->last_ix = 7; }},
  };
  for (const auto& c : cases) {
    // A new request for each case keeps one spoilt field from hiding the next. fx::step does not
    // move the previous position, so every case is the same plunge from z 1 to -1.
    CutStepRequest r = fx::request(pos);
    c.spoil(&r);
    EXPECT_EQ(fx::step(&r), CUT_BAD_REQUEST) << c.name;
    EXPECT_EQ(g_cut_result.cut, 0) << c.name;
  }
  EXPECT_EQ(height_at(20, 20), 0.0f);
  // The request is now valid, so the refusal comes from the tool alone and has its own return
  // code.
  g_active_tool.cuts = 0;
  CutStepRequest r = fx::request(pos);
  EXPECT_EQ(fx::step(&r), CUT_TOOL_UNUSABLE);
  EXPECT_EQ(height_at(20, 20), 0.0f);
}

TEST_F(CutKernel, AStepWithoutMotionIsAPlainVerticalStep) {
  ASSERT_TRUE(fx::make_grid(41, 41, 0.5, 0.0));
  fx::set_tool(flat(2.0, 0.5));
  fx::place(10.0, 10.0, -1.0);
  // All three differences are 0, so there is no side of the motion to judge by; the step still
  // cuts the cells above the tip and counts as vertical.
  EXPECT_EQ(step_to(10.0, 10.0, -1.0), CUT_DONE);
  EXPECT_EQ(g_cut_result.direction, CUT_DIRECTION_VERTICAL);
  EXPECT_EQ(height_at(20, 20), -1.0f);
}

TEST(CutRange, SweepsStartAtThePreviousTipAndFarTipsStayInRange) {
  double tip[3] = {10.0, 20.0, 0.0};
  int32_t c0, c1, r0, r1;
  ASSERT_EQ(cut_tool_cell_range(tip, 5.0, 1.0, 100, 100, CUT_SWEEP_NONE, 0.5, 0.0, &c0, &c1, &r0, &r1), 1);
  // Without a sweep the range is the tip plus and minus the radius in cells: 10 - 5 to 15, and
  // rows 20 - 5 to 25.
  EXPECT_EQ(c0, 5);
  EXPECT_EQ(c1, 15);
  EXPECT_EQ(r0, 15);
  EXPECT_EQ(r1, 25);
  cut_tool_cell_range(tip, 5.0, 1.0, 100, 100, CUT_SWEEP_POS_X, 0.5, 0.0, &c0, &c1, &r0, &r1);
  // The previous tip was at 10 - 0.5 = 9.5, and the columns behind it are left out.
  EXPECT_EQ(c0, 10);  // up(9.5)
  cut_tool_cell_range(tip, 5.0, 1.0, 100, 100, CUT_SWEEP_NEG_Y, 0.0, -0.5, &c0, &c1, &r0, &r1);
  EXPECT_EQ(r1, 20);  // down(20.5)
  double far[3] = {1e300, -1e300, 0.0};
  EXPECT_EQ(cut_tool_cell_range(far, 5.0, 0.001, 100, 100, CUT_SWEEP_NONE, 0, 0, &c0, &c1, &r0, &r1), 0);
  // The column is held at 2 to the power 30 instead of overflowing the conversion to a 32-bit
  // integer, and the return value 0 says that no cell is in range.
  EXPECT_EQ(c0, 1073741824);
  double nan_tip[3] = {std::nan(""), 0.0, 0.0};
  EXPECT_EQ(cut_tool_cell_range(nan_tip, 5.0, 1.0, 100, 100, CUT_SWEEP_NONE, 0, 0, &c0, &c1, &r0, &r1), 0);
}

TEST_F(CutKernel, CentreColumnAndSidesNearTheLeftEdge) {
  ASSERT_TRUE(fx::make_grid(41, 41, 1.0, 0.0));
  fx::set_tool(flat(4.0, 1.0));
  // The expected centre column follows truncation toward zero: -1.5 gives -1, so there is no left
  // side, while -0.5 gives 0, so column 0 belongs to the left. The second centre value is one more
  // in both cases. The -1 is not compared, since the centre is checked only when a left side
  // exists.
  struct { double x; int left, centre, right, centre1; } cases[] = {{-1.5, 0, -1, 1, 0},
                                                                    {-0.5, 1, 0, 1, 1}};
  for (const auto& c : cases) {
    fx::place(c.x, 10.0, 1.0);
    step_to(c.x, 10.0, -1.0);
    EXPECT_EQ(g_cut_kernel_step.left_present, c.left) << c.x;
    if (c.left) {
      EXPECT_EQ(g_cut_kernel_step.centre_column, c.centre) << c.x;
    }
    EXPECT_EQ(g_cut_kernel_step.right_present, c.right) << c.x;
    EXPECT_EQ(g_cut_kernel_step.centre_column1, c.centre1) << c.x;
  }
}

TEST_F(CutKernel, ContactRecordKeepsTheExtremes) {
  g_tool_settings.optimise_output_run = 1;
  ASSERT_TRUE(fx::make_grid(41, 41, 0.5, 0.0));
  fx::set_tool(flat(4.0, 0.5));
  // Set after fx::set_tool, which gives every tool the number 1.
  g_active_tool.number = 12;
  fx::place(10.0, 10.0, 1.0);
  step_to(10.0, 10.0, -1.0);
  EXPECT_EQ(g_cut_result.contact, CUT_CONTACT_EDGE);
  EXPECT_EQ(g_cut_contact_tool, 12);
  EXPECT_EQ(g_cut_contact.min_distance, 0.0);
  // The widened radius is about 2.51, so the nodes at distance 2.5 are included although the blade
  // ends at 2.
  EXPECT_GT(g_cut_contact.max_distance, 2.0);  // up to the clearance-widened edge
  EXPECT_EQ(g_cut_contact.position[2], -1.0);
}

TEST_F(CutKernel, PeakFilterScalesDeepCellsAtTheEdge) {
  g_tool_settings.optimise_output_run = 1;
  ASSERT_TRUE(fx::make_grid(41, 41, 0.5, 0.0));
  fx::set_tool(flat(4.0, 0.5));
  fx::place(10.0, 10.0, 1.0);
  step_to(10.0, 10.0, -1.0);
  double plain = g_cut_result.volume;
  // A fresh flat block, because a second plunge into the first one would find the cells already at
  // -1 and remove nothing.
  ASSERT_TRUE(fx::make_grid(41, 41, 0.5, 0.0));
  g_cut_peak_filter.active = 1;
  // The plunge removes a depth of 1, above this threshold, so with every cell at the edge the
  // whole volume is scaled by 0.5.
  g_cut_peak_filter.depth_threshold = 0.5;
  g_cut_peak_filter.xy_step = 100.0;  // every cell counts as at the edge
  g_cut_peak_filter.volume_scale = 0.5;
  fx::place(10.0, 10.0, 1.0);
  step_to(10.0, 10.0, -1.0);
  EXPECT_DOUBLE_EQ(g_cut_result.volume, plain * 0.5);
}

}  // namespace
