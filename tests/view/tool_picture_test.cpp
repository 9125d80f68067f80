// Tests of the tool picture: the profile of each tool kind, neck form and holder form against
// the closed-form profile of the tool's own numbers (through the real activation), and the screen
// bounds of the projected picture in turned views.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "definitions/machine.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "view/tool_picture.h"
#include "view_fixture.h"

namespace {

const double kPi = 3.14159265358979323846;

struct Pt {
  double r, z;
};

class ToolPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view_fresh(101, 101, 1.0, 0.0, 30.0);
    ASSERT_EQ(DEF_DONE, def_alloc_tool_table(10));
    g_tool_settings = DefToolSettings{};
    def_init_machine(&g_machine);
    memset(&g_active_tool, 0, sizeof g_active_tool);
    memset(&g_nc_modal.work_offset, 0, sizeof g_nc_modal.work_offset);
  }
  void TearDown() override { def_free_tool_table(); }

  ToolEntry& row(int n, int kind, float d, float r, float h) {
    ToolEntry& t = g_tool_table.tools[n];
    t = ToolEntry{};
    t.defined = 1;
    t.kind = kind;
    t.diameter = d;
    t.corner_radius = r;
    t.cutting_height = h;
    if (kind == TOOL_KIND_BALL) t.corner_height = r;
    return t;
  }
  // Activates tool n at the grid pitch and builds its picture as activation's hook would.
  std::vector<Pt> build(int n, double pitch) {
    g_work.pitch = pitch;
    EXPECT_EQ(DEF_DONE, def_activate_tool(n, 0, 0.0));
    view_build_tool_outline(&g_tool_table.arbors[n]);
    std::vector<Pt> p;
    for (int j = 0; j < g_tool_picture.count; j++) p.push_back({g_tool_picture.r[j], g_tool_picture.z[j]});
    return p;
  }
};

void expect_profile(const std::vector<Pt>& want, const std::vector<Pt>& got) {
  ASSERT_EQ(want.size(), got.size());
  for (size_t j = 0; j < want.size(); j++) {
    EXPECT_NEAR(want[j].r, got[j].r, 1e-6) << "point " << j;
    EXPECT_NEAR(want[j].z, got[j].z, 1e-6) << "point " << j;
  }
}

// The quarter circle of a ball of radius R from the axis out, in m equal radial steps.
std::vector<Pt> ball_corner(double R, int m) {
  std::vector<Pt> p;
  for (int i = 1; i <= m; i++) {
    double r = R * i / m;
    p.push_back({r, R - std::sqrt(std::max(0.0, R * R - r * r))});
  }
  return p;
}

TEST_F(ToolPictureTest, BallEndMillSamplesItsCornerByThePitch) {
  row(1, TOOL_KIND_BALL, 10, 5, 30);
  struct { double pitch; int segments; } cases[] = {{1.0, 5}, {0.1, 10}, {2.0, 5}, {0.5, 10}};
  for (const auto& c : cases) {
    std::vector<Pt> want = {{0, 0}};
    for (Pt q : ball_corner(5.0, c.segments)) want.push_back(q);
    want.push_back({5, 30});  // the blade's top
    want.push_back({5, 30});  // no length entry, no holder: a shank six radii high
    SCOPED_TRACE(c.pitch);
    expect_profile(want, build(1, c.pitch));
    EXPECT_EQ(1 + c.segments + 1, g_tool_picture.blade_count);
    EXPECT_EQ(1, g_tool_picture.defined);
  }
}

TEST_F(ToolPictureTest, FlatAndBullEndMillsWithoutLengthEndInAShankSixRadiiHigh) {
  row(1, TOOL_KIND_FLAT, 12, 0, 20);
  expect_profile({{0, 0}, {6, 0}, {6, 20}, {6, 36}}, build(1, 1.0));
  EXPECT_EQ(3, g_tool_picture.blade_count);
  EXPECT_EQ(4, g_tool_picture.tool_count);

  // Bull nose: flat to 3, then the corner of radius 2 about (3, 2) in 5..10 steps.
  ToolEntry& t = row(2, TOOL_KIND_BULL, 10, 2, 25);
  t.corner_offset = 3;
  t.corner_height = 2;
  std::vector<Pt> want = {{0, 0}, {3, 0}};
  int m = 5;  // (5 - 3) / 1 = 2, raised to 5
  for (int i = 1; i <= m; i++) {
    double r = 3.0 + 2.0 * i / m, d = r - 3.0;
    want.push_back({r, 2.0 - std::sqrt(std::max(0.0, 4.0 - d * d))});
  }
  want.push_back({5, 25});
  want.push_back({5, 30});
  expect_profile(want, build(2, 1.0));
}

TEST_F(ToolPictureTest, StepNecksFollowTheLengthEntry) {
  // LENGTH3: neck from 8 mm, first section 4 mm at 10 degrees, then a 30 degree taper to a
  // 10 mm shank; holder-less, stick-out 50.
  for (int mode : {LENGTH_STEP3, LENGTH_STEP3_AUTO}) {
    SCOPED_TRACE(mode);
    row(1, TOOL_KIND_BALL, 4, 2, mode == LENGTH_STEP3 ? 6 : 40);
    ToolLengthEntry& l = g_tool_table.lengths[1];
    l = ToolLengthEntry{};
    l.mode = mode;
    l.stick_out = 50;
    l.neck_start = 8;
    l.neck_length = 4;
    l.neck_angle = 10;
    l.taper_angle = 30;
    l.shank_diameter = 10;
    std::vector<Pt> got = build(1, 1.0);
    double top = 2.0;
    double neck_r = top + 4.0 * std::tan(10.0 * kPi / 180.0);
    double taper_top = 12.0 + (5.0 - neck_r) / std::tan(30.0 * kPi / 180.0);
    std::vector<Pt> want = {{0, 0}};
    for (Pt q : ball_corner(2.0, 5)) want.push_back(q);
    double h = mode == LENGTH_STEP3 ? 6.0 : 8.0;  // the blade stops at the neck
    want.push_back({2, h});
    want.push_back({2, 8});
    want.push_back({neck_r, 12});
    want.push_back({5, taper_top});
    if (mode == LENGTH_STEP3_AUTO) want.push_back({5, 40});  // cutting height above the taper
    want.push_back({5, 50});  // the shank up to the stick-out
    expect_profile(want, got);
    // The A form's neck counts as blade.
    EXPECT_EQ(mode == LENGTH_STEP3 ? 7 : (int)want.size() - 1, g_tool_picture.blade_count);
  }

  // LENGTH2: straight up the neck to a wider shank.
  row(2, TOOL_KIND_FLAT, 6, 0, 20);
  ToolLengthEntry& l = g_tool_table.lengths[2];
  l = ToolLengthEntry{};
  l.mode = LENGTH_STEP2;
  l.stick_out = 40;
  l.neck_start = 10;
  l.neck_length = 5;
  l.shank_diameter = 8;
  expect_profile({{0, 0}, {3, 0}, {3, 10}, {3, 10}, {4, 15}, {4, 40}}, build(2, 1.0));
}

TEST_F(ToolPictureTest, HolderFormsAddTheirSteps) {
  row(1, TOOL_KIND_FLAT, 10, 0, 20);
  ToolLengthEntry& l = g_tool_table.lengths[1];
  l = ToolLengthEntry{};
  l.mode = LENGTH_SIMPLE;
  l.stick_out = 30;
  ArborEntry& h = g_tool_table.arbors[1];
  h = ArborEntry{};
  h.defined = 1;
  h.form = ARBOR_PAIRS;
  h.count = 2;
  h.diameters[0] = 20, h.lengths[0] = 10;
  h.diameters[1] = 40, h.lengths[1] = 5;
  // Steps: each row a cylinder from its lower to its upper face.
  expect_profile({{0, 0}, {5, 0}, {5, 20}, {5, 30}, {10, 30}, {10, 40}, {20, 40}, {20, 45}}, build(1, 1.0));
  EXPECT_EQ(4, g_tool_picture.tool_count);
  EXPECT_EQ(1, g_tool_picture.holder);

  // Tapers: only the upper face of each row.
  h.form = ARBOR_PAIRS2;
  expect_profile({{0, 0}, {5, 0}, {5, 20}, {5, 30}, {10, 40}, {20, 45}}, build(1, 1.0));

  // Rows with a header diameter: a vertical step first unless the row is a cone.
  h.form = ARBOR_TRIPLES;
  h.count = 2;
  h.diameters[0] = 16, h.diameters[1] = 24, h.diameters[2] = 30;
  h.lengths[0] = 10, h.lengths[1] = 6;
  h.taper_flags[0] = 0, h.taper_flags[1] = 1;
  expect_profile({{0, 0}, {5, 0}, {5, 20}, {5, 30}, {8, 30}, {8, 40}, {12, 40}, {15, 46}}, build(1, 1.0));
}

TEST_F(ToolPictureTest, AnUndefinedToolHasNoPictureEvenBeforeAnyTable) {
  // Before any tool table: the tables exist and nothing is drawn.
  memset(&g_tool_picture, 0, sizeof g_tool_picture);
  double p[3] = {10, 10, 40};
  view_project_tool(p);
  EXPECT_EQ(0, g_tool_picture.defined);
  g_active_tool.tool.defined = 0;
  view_build_tool_outline(nullptr);
  EXPECT_EQ(0, g_tool_picture.defined);
  // A table read forgets the picture until the next activation.
  row(1, TOOL_KIND_FLAT, 10, 0, 20);
  build(1, 1.0);
  EXPECT_EQ(1, g_tool_picture.defined);
  view_alloc_tool_tables();
  EXPECT_EQ(0, g_tool_picture.defined);
}

TEST_F(ToolPictureTest, RingsAndProjectionPutTheToolAtItsPosition) {
  row(1, TOOL_KIND_FLAT, 10, 0, 20);
  build(1, 1.0);
  g_active_tool.shift = 2.0f;
  g_nc_modal.work_offset[0] = 3.0;
  double p[3] = {20, 30, 40};
  view_project_tool(p);
  const ToolPicture& t = g_tool_picture;
  for (int j = 0; j < t.count; j++) {
    for (int k = 0; k < TOOL_RING_POINTS; k += 9) {
      double a = k * 10.0 * kPi / 180.0;
      int16_t x, y;
      // Program position plus the work offset, less the work origin and the tip shift.
      view_project_point(20 + 3 - g_work.origin_x + std::cos(a) * t.r[j], 30 - g_work.origin_y + std::sin(a) * t.r[j],
                         40 - 2 + t.z[j], &x, &y);
      EXPECT_EQ(x, t.sx[j * TOOL_RING_POINTS + k]);
      EXPECT_EQ(y, t.sy[j * TOOL_RING_POINTS + k]);
    }
  }
}

// The bounds must hold every projected point, the turned attachment squares included: a copy
// of the bounds back from the back buffer then leaves no trace of the old picture.
TEST_F(ToolPictureTest, BoundsHoldEveryProjectedPointInTurnedViews) {
  row(1, TOOL_KIND_BALL, 10, 5, 20);
  ToolLengthEntry& l = g_tool_table.lengths[1];
  l = ToolLengthEntry{};
  l.mode = LENGTH_SIMPLE;
  l.stick_out = 30;
  g_machine.attachment_count = 1;
  g_machine.attachment_in_use = 1;
  g_machine.attachment_list[0] = 1;
  AttachmentDef& at = g_machine.attachments[1];
  at = AttachmentDef{};
  at.defined = 1;
  at.step_count = 2;
  at.step_sizes[0] = 60, at.step_heights[0] = 10;
  at.step_sizes[1] = 30, at.step_heights[1] = 10;
  g_tool_settings.arbor_check_on = 1;
  struct { float az, el; } views[] = {{315, 45}, {45, 0}, {0, 0}, {30, 90}, {200, 60}};
  for (const auto& v : views) {
    SCOPED_TRACE(v.az);
    g_view.azimuth = v.az;
    g_view.elevation = v.el;
    view_update_rotation();
    build(1, 1.0);
    ASSERT_EQ(1, g_active_tool.attachment_on);
    double p[3] = {50, 50, 35};
    view_project_tool(p);
    ASSERT_EQ(2, g_tool_picture.attach_steps);
    view_tool_screen_bounds();
    const ViewPendingRect& r = g_view_pending;
    const ToolPicture& t = g_tool_picture;
    for (int n = 0; n < t.count * TOOL_RING_POINTS; n++) {
      EXPECT_GE(t.sx[n], r.min_x + 1);
      EXPECT_LT(t.sx[n], r.max_x - 1);
      EXPECT_GE(t.sy[n], r.min_y + 1);
      EXPECT_LT(t.sy[n], r.max_y - 1);
    }
    for (int i = 0; i < t.attach_steps; i++)
      for (int c = 0; c < 8; c++) {
        EXPECT_GE(t.attach[i][c][0], r.min_x + 1);
        EXPECT_LT(t.attach[i][c][0], r.max_x - 1);
        EXPECT_GE(t.attach[i][c][1], r.min_y + 1);
        EXPECT_LT(t.attach[i][c][1], r.max_y - 1);
      }
    if (v.el == 0 && v.az == 45) {
      // A square of half side w turned by 45 degrees reaches w*sqrt(2) from the axis: beyond a
      // bound of the outer half width alone.
      double w = 30.0 * g_view.scale;
      EXPECT_GT(r.max_x - t.axis_x[0], w * 1.3);
    }
  }
}

TEST_F(ToolPictureTest, SegmentPensFollowBladeToolAndHolder) {
  row(1, TOOL_KIND_FLAT, 10, 0, 20);
  ToolLengthEntry& l = g_tool_table.lengths[1];
  l = ToolLengthEntry{};
  l.mode = LENGTH_SIMPLE;
  l.stick_out = 30;
  ArborEntry& h = g_tool_table.arbors[1];
  h = ArborEntry{};
  h.defined = 1;
  h.form = ARBOR_PAIRS;
  h.count = 1;
  h.diameters[0] = 20, h.lengths[0] = 10;
  build(1, 1.0);  // (0,0) (5,0) (5,20) | (5,30) | (10,30) (10,40)
  int want[] = {TOOL_PEN_TOP, TOOL_PEN_TOP, TOOL_PEN_SIDE, TOOL_PEN_ARBOR, TOOL_PEN_ARBOR};
  for (int j = 0; j < 5; j++) EXPECT_EQ(want[j], view_tool_segment_pen(j)) << j;
}

}  // namespace
