// The kernel cuts the tool that activation derives from a tool row: LENGTH3A necks with their
// two sections, concave corners as hollows (even when the corner radius is the tool's radius).
#include <gtest/gtest.h>

#include <cmath>

#include "tests/cutting/cut_fixture.h"

namespace {

class CutToolForms : public ::testing::Test {
 protected:
  void SetUp() override {
    fx::reset_engine();
    ASSERT_EQ(DEF_DONE, def_alloc_tool_table(4));
  }
  void TearDown() override { def_free_tool_table(); }
  ToolEntry& row(int n) {
    ToolEntry& t = g_tool_table.tools[n];
    t = ToolEntry{};
    t.defined = 1;
    return t;
  }
  // Activated as a run does: with the work pitch, after the grid exists.
  void activate(int n) {
    ASSERT_EQ(DEF_DONE, def_activate_tool(n, 0, g_work.pitch));
    ASSERT_EQ(1, g_active_tool.cuts);
  }
  float height_at(int ix, int iy) { return g_work.heights[iy * g_work.nx + ix]; }
  void plunge(double x, double y, double z) {
    fx::place(x, y, z + 50.0);
    double pos[3] = {x, y, z};
    CutStepRequest r = fx::request(pos);
    ASSERT_EQ(CUT_DONE, cut_step(&r));
  }
};

// Activation's neck: up to neck_r the first section from the blade top, then the taper from
// the section's top. The cells of both sections must stand where that neck is.
double activated_neck(double r) {
  const ActiveTool& a = g_active_tool;
  double l1 = a.length.neck_start;
  if (r <= a.neck_r) return l1 + a.neck_slope * (r - a.blade_top_r);
  return l1 + a.length.neck_length + a.taper_slope * (r - a.neck_r);
}

TEST_F(CutToolForms, Length3NecksCutBothSectionsInEitherForm) {
  for (int mode : {LENGTH_STEP3, LENGTH_STEP3_AUTO}) {
    SCOPED_TRACE(mode);
    g_cut_settings.run.arbor_mode = ARBOR_CHECK_CUT;
    ASSERT_TRUE(fx::make_grid(81, 81, 0.25, 0.0));
    ToolEntry& t = row(1);
    t.kind = TOOL_KIND_FLAT;
    t.diameter = 4.0f;
    t.cutting_height = 3.0f;
    g_tool_table.lengths[1] = ToolLengthEntry{mode, 60, 3, 2, 30, 10, 12};
    activate(1);
    ASSERT_GT(g_active_tool.neck_r, g_active_tool.blade_top_r);
    ASSERT_GT(g_active_tool.shank_r, g_active_tool.neck_r + 1.0);
    plunge(10.0, 10.0, -20.0);
    // Columns right of the tip along its row: r = 2.5 (first section) and r = 4.5 (taper).
    for (double r : {2.5, 4.5}) {
      SCOPED_TRACE(r);
      EXPECT_FLOAT_EQ((float)(-20.0 + activated_neck(r)), height_at(40 + (int)(r / 0.25), 40));
    }
  }
}

// BULL 10, -5: a concave corner whose arc spans the whole radius, from the tip at the axis up
// to F = 5 at the rim; a ball of radius 5 would stand 5 - sqrt(25 - r^2) above the tip instead.
TEST_F(CutToolForms, ConcaveCornerOfTheToolRadiusIsAHollow) {
  ASSERT_TRUE(fx::make_grid(81, 81, 0.25, 0.0));
  ToolEntry& t = row(2);
  t.kind = TOOL_KIND_OTHER;  // what the reader makes of BULL 10, -5
  t.diameter = 10.0f;
  t.corner_radius = -5.0f;
  t.corner_height = 5.0f;
  t.corner_offset = 0.0f;
  t.cutting_height = 20.0f;
  activate(2);
  plunge(10.0, 10.0, -10.0);
  for (double r : {1.0, 2.5, 4.0}) {
    SCOPED_TRACE(r);
    double hollow = std::sqrt(25.0 - (5.0 - r) * (5.0 - r));
    EXPECT_NEAR(-10.0 + hollow, height_at(40 + (int)(r / 0.25), 40), 1e-5);
  }
  EXPECT_FLOAT_EQ(-10.0f, height_at(40, 40));  // the tip on the axis
}

}  // namespace
