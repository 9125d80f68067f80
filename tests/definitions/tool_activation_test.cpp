// Tests of tool activation: the derived profile against independently computed values, its
// continuity where one zone meets the next, and the refusals and faults.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "doubles/tool_view_double.h"
#include "definitions/tools.h"
#include "shell/colors.h"
#include "shell/log.h"
#include "shell/settings.h"
#include "work/work_model.h"
#include "support/scratch.h"

namespace {

// Activates tools from g_tool_table and checks the profile, lengths, holder, attachment,
// clearances, feeds and pen that def_activate_tool leaves in global state. Each test fills a table
// row, plus any length, holder, setting or machine data it needs, and only then activates, since
// the derived values are computed at that call. activate() returns a reference to the single
// g_active_tool, so a reference kept from one call shows the values of the next. surface() turns
// the derived fields back into a height at a given radius, and the continuity, tangency and
// finiteness checks are made on that height. The fixture resets the globals before each test and
// frees the table after it.
const double kPi = 3.14159265358979323846;

// The engine's tool-surface rule (zones 1 to 4, tip at 0), written from the zone definitions so
// that the tests see the profile the kernels will cut.
double surface(const ActiveTool& a, double r) {
  // The zones are tried from the axis outward on the squared radius. The comparisons include the
  // limit, so a radius exactly on a bound is measured by the inner zone, which is why the tests
  // step a little to each side of it.
  double q = r * r;
  if (q <= a.bottom_end_r2) {
    if (a.bottom_slope == 0.0) return 0.0;
    if (a.tool.kind == TOOL_KIND_OVAL) {
      // Past the half width the root below would be taken of a negative number, so the height
      // stays at the ellipse's half height.
      if (q >= a.oval_half_width2) return a.oval_half_height;
      return a.oval_half_height * (1.0 - std::sqrt(1.0 - q / a.oval_half_width2));
    }
    if (a.bottom_flat_r == 0.0) return a.bottom_slope * r;
    // The cone starts at the edge of the flat, not at the axis, so the height is 0 up to
    // bottom_flat_r and rises from there.
    return q > a.bottom_flat_r2 ? a.bottom_slope * (r - a.bottom_flat_r) : 0.0;
  }
  if (q <= a.flank_start_r2) {
    // A corner centred on the axis is a ball: with rc 5 and centre height 5, radius 3 gives 5 -
    // sqrt(25 - 9) = 1.
    double zc = a.corner_centre_z, rc = a.rc;
    if (a.corner_centre_r == 0.0 && a.tool.corner_radius >= 0.0f)
      return q >= a.rc2 ? zc : zc - std::sqrt(a.rc2 - q);
    // A positive radius is a convex corner that climbs from zc - rc under its centre to zc at
    // distance rc. At or beyond rc the height is held at zc, which keeps the root real.
    if (a.tool.corner_radius > 0.0f) {
      double t = r - a.corner_centre_r;
      return t >= rc ? zc : zc - std::sqrt(a.rc2 - t * t);
    }
    // A negative corner_radius is a concave corner. t is measured back from the outer end of the
    // arc, so the height starts at zc - rc where t equals rc and reaches zc where t is 0.
    double t = a.corner_centre_r + rc - r;
    return t >= rc ? zc - rc : zc - rc + std::sqrt(a.rc2 - t * t);
  }
  if (q <= a.blade_top_r2) return a.flank_offset + a.flank_slope * r;
  if (q <= a.shank_r2) {
    // The three-step forms have two straight sections that meet at neck_r. The second starts at
    // neck_start + neck_length, so the two agree only if neck_slope carries the first section up
    // by exactly neck_length.
    if (a.length.mode == LENGTH_STEP3 || a.length.mode == LENGTH_STEP3_AUTO) {
      if (q <= a.neck_r2) return a.length.neck_start + a.neck_slope * (r - a.blade_top_r);
      return a.length.neck_start + a.length.neck_length + a.taper_slope * (r - a.neck_r);
    }
    return a.length.neck_start + a.taper_slope * (r - a.blade_top_r);
  }
  return a.flank_offset + a.flank_slope * r;
}

// The fixture works on the program's real globals, so whatever a test sets beyond those reset here
// would carry over to the next one.
class Activation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DEF_DONE, def_alloc_tool_table(10));
    g_tool_settings = DefToolSettings{};
    def_init_machine(&g_machine);
    g_work.pitch = 0.5;
    memset(&g_active_tool, 0, sizeof g_active_tool);
    tool_view_double_install();
  }
  void TearDown() override { def_free_tool_table(); }

  // Marks the slot as defined before returning it. Assigning a whole ToolEntry through the
  // reference overwrites that mark, so make() sets the flag as well.
  ToolEntry& row(int n) {
    g_tool_table.tools[n].defined = 1;
    return g_tool_table.tools[n];
  }
  const ActiveTool& activate(int n, double pitch = 0.0) {
    // A non-fatal check is used because the fatal googletest assertions cannot stand in a function
    // that returns a value. After a failure the caller goes on with whatever g_active_tool holds.
    EXPECT_EQ(DEF_DONE, def_activate_tool(n, 0, pitch));
    return g_active_tool;
  }
};

ToolEntry make(int kind, float d, float r, float e, float f, float alpha, float beta, float h) {
  // The fields without a parameter, such as bottom_flat and top_diameter, stay zero, and the
  // profile tests count on that.
  ToolEntry t = {};
  t.defined = 1;
  t.kind = kind;
  t.diameter = d;
  t.corner_radius = r;
  t.corner_offset = e;
  t.corner_height = f;
  t.bottom_angle = alpha;
  t.side_angle = beta;
  t.cutting_height = h;
  return t;
}

TEST_F(Activation, PartEdgeCasesOfTheBasicKinds) {
  row(1) = make(TOOL_KIND_BALL, 10, 5, 0, 5, 0, 0, 30);
  const ActiveTool& a = activate(1);
  EXPECT_EQ(5.0, a.rc);
  EXPECT_EQ(0.0, a.bottom_end_r);
  EXPECT_EQ(0.0, a.corner_centre_r);
  EXPECT_EQ(5.0, a.corner_centre_z);
  EXPECT_EQ(5.0, a.flank_start_r);
  EXPECT_EQ(5.0, a.blade_top_r);
  // A vertical side is stored as slope 0 and not as an infinite one, with the height of the
  // corner's end as offset.
  EXPECT_EQ(0.0, a.flank_slope);
  EXPECT_EQ(5.0, a.flank_offset);
  EXPECT_EQ(1, a.cuts);

  row(2) = make(TOOL_KIND_FLAT, 10, 0, 0, 0, 0, 0, 30);
  activate(2);
  EXPECT_EQ(0.0, g_active_tool.rc);
  EXPECT_EQ(5.0, g_active_tool.bottom_end_r);
  EXPECT_EQ(5.0, g_active_tool.corner_centre_r);
  EXPECT_EQ(0.0, g_active_tool.corner_centre_z);
  EXPECT_EQ(5.0, g_active_tool.blade_top_r);

  row(3) = make(TOOL_KIND_BULL, 10, 2, 3, 2, 0, 0, 30);
  // Half the diameter less the corner radius, 5 - 2, puts the end of the flat and the corner
  // centre at radius 3.
  activate(3);
  EXPECT_EQ(3.0, g_active_tool.bottom_end_r);
  EXPECT_EQ(3.0, g_active_tool.corner_centre_r);
  EXPECT_EQ(2.0, g_active_tool.corner_centre_z);
}

TEST_F(Activation, TaperBallAgainstIndependentValues) {
  ToolEntry t = make(TOOL_KIND_TAPER_BALL, 0, 3, 0, 0, 0, 10, 30);
  // The diameter is entered as 0 and derived before the row is stored. The side touches the ball
  // at 3*cos(10) = 2.9544, at height 3 - 3*sin(10) = 2.479. Run down to the tip it gives the
  // diameter 5.0346, and run up to height 30 the blade top radius 7.8071.
  def_derive_tool_geometry(&t);
  EXPECT_NEAR(5.034597787, t.diameter, 1e-6);  // mpmath, profile_reference.py
  row(4) = t;
  const ActiveTool& a = activate(4);
  EXPECT_NEAR(2.954423259, a.flank_start_r, 1e-6);
  EXPECT_NEAR(7.807108315, a.blade_top_r, 1e-6);
  // The flank meets the ball where the ball's slope is the flank's: continuous and tangent.
  double r = a.flank_start_r;
  EXPECT_NEAR(surface(a, r - 1e-9), surface(a, r + 1e-9), 1e-6);  // d is a float
}

TEST_F(Activation, FortyFiveDegreesUseTangentOne) {
  // An exact comparison, because std::tan of pi/4 in double usually comes out just below 1 and
  // both slopes would inherit that error.
  EXPECT_EQ(1.0, def_tan_degrees(45.0));
  row(5) = make(TOOL_KIND_OTHER, 10, 0, 0, 0, 45, 45, 20);
  const ActiveTool& a = activate(5);
  EXPECT_EQ(1.0, a.bottom_slope);
  EXPECT_EQ(1.0, a.flank_slope);
}

TEST_F(Activation, GeometryHelpersOfThePart) {
  // The call limits the value from both sides. The lower limit is the diameter where the corner of
  // radius 1 passes into the 10 degree side, 10 + 2*(1 - sin(10))*tan(10) = 10.2914. The upper one
  // is the side at height 20, 10 + 2*20*tan(10) = 17.0531.
  float top = 1.0f;
  def_limit_taper_top_diameter(10, 1, 0, 10, 20, &top);
  EXPECT_NEAR(10.291416, top, 1e-5);
  top = 100.0f;
  def_limit_taper_top_diameter(10, 1, 0, 10, 20, &top);
  EXPECT_NEAR(17.053079, top, 1e-5);
  EXPECT_NEAR(1.267949, def_radius_mill_flat_width(10, 2, 1), 1e-6);
  EXPECT_EQ(1.0, def_radius_mill_flat_width(10, 2, 2));
  // A third argument above the second acts as if both were equal, so 5 gives the same width as 2.
  EXPECT_EQ(1.0, def_radius_mill_flat_width(10, 2, 5));
  g_tool_settings.arbor_clearance_mode = ARBOR_CLEARANCE_YES;
  // With pitch 0.5 the radius 10 grows to sqrt(10.5^2 + 0.25^2) = 10.502976, which doubled gives
  // 21.005952. The fixed value below is simply added on each side: 20 + 2*1.5 = 23.
  EXPECT_NEAR(21.005952, def_tool_reach_diameter(20.0f), 1e-5);
  g_tool_settings.arbor_clearance_mode = ARBOR_CLEARANCE_VALUE;
  g_tool_settings.arbor_clearance_value = 1.5;
  EXPECT_EQ(23.0f, def_tool_reach_diameter(20.0f));
}

struct OvalCase {
  float d, f, e, r;
  double root, bottom_z, centre_z;  // mpmath, profile_reference.py
};

TEST_F(Activation, OvalRCornerAgainstIndependentTangency) {
  const OvalCase cases[] = {
      {10, 2, 6, 1, 4.32796043871049, 0.614810143740539, 1.55950160164668},
      {10, 3, 8, 2, 3.33953509158254, 0.273889135975943, 2.24485740603613},
      {12, 1.5, 6.5, 0.5, 5.69317511027138, 0.776187712416217, 1.23736379242432},
      {8, 4, 5, 1.5, 3.3909101277207, 1.060424138815, 2.26718805289458},
  };
  for (const OvalCase& c : cases) {
    // The members of OvalCase are in the order d, f, e, r, while make() takes diameter, radius,
    // offset, height, so the arguments are deliberately not in struct order.
    row(6) = make(TOOL_KIND_OVAL, c.d, c.r, c.e, c.f, 0, 0, 20);
    const ActiveTool& a = activate(6);
    EXPECT_NEAR(c.root, a.bottom_end_r, 1e-9) << c.d << " " << c.e;
    EXPECT_NEAR(c.bottom_z, a.oval_bottom_z, 1e-9);
    EXPECT_NEAR(c.centre_z, a.corner_centre_z, 1e-9);
    EXPECT_EQ(1, a.cuts);
    // Ellipse and arc meet at the same height; the arc ends level with the side.
    double rb = a.bottom_end_r;
    EXPECT_NEAR(surface(a, rb * (1 - 1e-12)), surface(a, rb * (1 + 1e-12)), 1e-8);
    EXPECT_NEAR(a.corner_centre_z, surface(a, c.d / 2.0), 1e-12);
  }
}

TEST_F(Activation, OvalWithoutCornerPointDoesNotCut) {
  struct Bad { float d, f, e, r; };
  const Bad cases[] = {
      {10, 3, 3, 3},    // E = F = r: the quadratic degenerates, its second root is never written
      {6, 0.2, 2.4, 1}, // E below d/2: the quartic's roots there are complex
      {6, 0.2, 0.96, 2.9},  // E below d/2 with a real root: no corner arc between ellipse and side
  };
  for (const Bad& c : cases) {
    row(6) = make(TOOL_KIND_OVAL, c.d, c.r, c.e, c.f, 0, 0, 20);
    const ActiveTool& a = activate(6);
    // A corner without a valid tangent point is dropped: the radius becomes 0 and the ellipse zone
    // runs to the side. The surface therefore still gives finite heights over the whole tool, even
    // though it must not cut.
    EXPECT_EQ(0, a.cuts) << c.d << " " << c.e << " " << c.r;
    EXPECT_EQ(0.0, a.rc);
    EXPECT_EQ(c.d / 2.0, a.bottom_end_r);
    for (double r = 0; r <= c.d / 2.0; r += 0.01) EXPECT_TRUE(std::isfinite(surface(a, r)));
  }
  // E = d/2 uses no corner at all.
  row(7) = make(TOOL_KIND_OVAL, 6, 1, 3, 2, 0, 0, 20);
  EXPECT_EQ(1, activate(7).cuts);
  EXPECT_EQ(0.0, g_active_tool.rc);
  EXPECT_EQ(3.0, g_active_tool.bottom_end_r);
}

TEST_F(Activation, SolverMatchesTheIndependentRootOverManyOvals) {
  // Wide sweep of Oval-R tools: the quartic path must find the tangent point the direct
  // tangency solve finds; checked through the property that defines it.
  for (double e = 5.2; e < 12.0; e += 0.37) {
    for (double f = 0.3; f < 6.0; f += 0.41) {
      for (double rc = 0.2; rc < 4.9; rc += 0.45) {
        double x = def_solve_profile_root(e, f, rc, 10.0);
        // A root of 0 is the answer when there is no corner point, so those combinations have
        // nothing to check.
        if (x == 0.0) continue;
        double lo = 5.0 - rc;
        double z = f - f * std::sqrt(1 - x * x / (e * e));
        // gx and gz are half the gradient of the ellipse at height z, so dividing by their length
        // gives the unit normal. Going rc inward along it from the contact point must land on the
        // radius of the corner centre, 5 - rc, which is the tangency condition itself.
        double gx = x / (e * e), gz = (z - f) / (f * f);
        double n = std::sqrt(gx * gx + gz * gz);
        ASSERT_NEAR(lo, x - rc * gx / n, 1e-7) << e << " " << f << " " << rc;
      }
    }
  }
}

struct ContinuityCase {
  const char* name;
  ToolEntry tool;
  float bottom_flat;
};

TEST_F(Activation, ProfileIsContinuousWhereZonesMeet) {
  // A negative radius selects the concave corner. The two "angles" rows have bottom and side
  // angles that add up to 90 and 100 degrees, and the oval rows have a half width below and above
  // the tool radius of 5.
  const ContinuityCase cases[] = {
      {"ball", make(TOOL_KIND_BALL, 10, 5, 0, 5, 0, 0, 30), 0},
      {"bull", make(TOOL_KIND_BULL, 10, 2, 3, 2, 0, 0, 30), 0},
      {"cone corner", make(TOOL_KIND_OTHER, 10, 1, 0, 0, 20, 10, 30), 0},
      {"cone flat", make(TOOL_KIND_OTHER, 10, 1, 0, 0, 20, 10, 30), 3},
      {"angles 90", make(TOOL_KIND_OTHER, 10, 1, 0, 0, 60, 30, 30), 0},
      {"angles 100", make(TOOL_KIND_OTHER, 10, 1, 0, 0, 60, 40, 30), 0},
      {"concave flat", make(TOOL_KIND_OTHER, 10, -2, 0, 2, 0, 0, 30), 0},
      {"concave cone", make(TOOL_KIND_OTHER, 10, -1.5, 0, 1.5, 15, 0, 30), 0},
      {"concave side", make(TOOL_KIND_OTHER, 10, -1.5, 0, 1.5, 15, 8, 30), 0},
      {"oval narrow", make(TOOL_KIND_OVAL, 10, 0, 4, 2, 0, 0, 30), 0},
      {"oval wide", make(TOOL_KIND_OVAL, 10, 0, 7, 2, 0, 0, 30), 0},
  };
  for (const ContinuityCase& c : cases) {
    ToolEntry t = c.tool;
    t.bottom_flat = c.bottom_flat;
    row(8) = t;
    const ActiveTool& a = activate(8);
    EXPECT_EQ(1, a.cuts) << c.name;
    const double bounds[] = {a.bottom_flat_r, a.bottom_end_r, a.flank_start_r};
    for (double b : bounds) {
      if (b <= 0.0) continue;
      double below = surface(a, b - 1e-9), above = surface(a, b + 1e-9);
      // The tolerance is wide because an arc can end vertically. On the ball of radius 5, a step
      // of 1e-9 inside the edge already lowers the height by sqrt(2*5*1e-9), which is 1e-4.
      EXPECT_NEAR(below, above, 2e-4) << c.name << " at " << b;
    }
    // Nowhere below the tip, never falling outward, always finite.
    double prev = 0.0;
    for (double r = 0.0; r <= a.blade_top_r; r += 0.001) {
      double z = surface(a, r);
      ASSERT_TRUE(std::isfinite(z)) << c.name;
      EXPECT_GE(z, prev - 1e-9) << c.name << " r " << r;
      prev = z;
    }
    // The blade top lies on the flank at the cutting height.
    if (a.flank_slope > 0.0 && a.tool.top_diameter == 0.0f) {
      EXPECT_NEAR(a.tool.cutting_height, surface(a, a.blade_top_r), 1e-9) << c.name;
    }
  }
}

TEST_F(Activation, DrillAngleAboveNinetyWouldPutTheBottomBelowTheTip) {
  row(1) = make(TOOL_KIND_OTHER, 10, 0, 5, 0, 118, 0, 30);
  // The tangent of 118 degrees is negative, so used as it stands it would slope the bottom
  // downward. The tool is refused and the stored slope is still not negative.
  EXPECT_EQ(0, activate(1).cuts);
  EXPECT_GE(g_active_tool.bottom_slope, 0.0);
}

TEST_F(Activation, LengthForms) {
  ToolEntry t = make(TOOL_KIND_FLAT, 10, 0, 0, 0, 0, 0, 20);
  row(1) = t;
  g_tool_table.lengths[1] = ToolLengthEntry{LENGTH_STEP2, 60, 20, 10, 0, 0, 8};
  activate(1);
  EXPECT_EQ(5.0, g_active_tool.shank_r);  // shank not wider than the blade top
  EXPECT_EQ(0.0, g_active_tool.taper_slope);

  g_tool_table.lengths[1] = ToolLengthEntry{LENGTH_STEP2_AUTO, 60, 20, 10, 0, 0, 14};
  // The taper rises 10 while the radius grows from 5 to 7, hence the slope 5. The automatic form
  // also raises the cutting height by that rise, from 20 to 30.
  activate(1);
  EXPECT_EQ(7.0, g_active_tool.shank_r);
  EXPECT_EQ(5.0, g_active_tool.taper_slope);
  EXPECT_EQ(30.0f, g_active_tool.tool.cutting_height);

  g_tool_table.lengths[1] = ToolLengthEntry{LENGTH_STEP3, 60, 20, 10, 0, 30, 14};
  activate(1);
  // A neck angle of 0 is a vertical neck: the slope takes the largest double instead of infinity
  // and the radius stays at 5. The 30 degree taper then covers the remaining 2 of radius above the
  // neck length of 10.
  EXPECT_EQ(DBL_MAX, g_active_tool.neck_slope);  // neck angle 0
  EXPECT_EQ(5.0, g_active_tool.neck_r);
  EXPECT_NEAR(1.0 / std::tan(30 * kPi / 180), g_active_tool.taper_slope, 1e-12);
  EXPECT_NEAR(10 + 2 * g_active_tool.taper_slope, g_active_tool.neck_top_z, 1e-12);

  g_tool_table.lengths[1] = ToolLengthEntry{LENGTH_STEP3_AUTO, 60, 20, 4, 10, 30, 14};
  activate(1);
  // The neck climbs 4 at slope 5.671, which widens it from 5 to about 5.705. The taper covers the
  // rest up to 7 and adds about 2.242, so the neck top is near 6.242 and the cutting height near
  // 26.242.
  double ns = 1.0 / std::tan(10 * kPi / 180);
  EXPECT_NEAR(ns, g_active_tool.neck_slope, 1e-12);
  EXPECT_NEAR(5.0 + 4 / ns, g_active_tool.neck_r, 1e-12);
  double top = 4 + (7.0 - g_active_tool.neck_r) * g_active_tool.taper_slope;
  EXPECT_NEAR(top, g_active_tool.neck_top_z, 1e-12);
  EXPECT_NEAR(20 + top, g_active_tool.tool.cutting_height, 1e-5);
  // The neck of LENGTH3: first section to neck_r, then the taper, continuous at the break.
  g_tool_table.lengths[1].mode = LENGTH_STEP3;
  const ActiveTool& a = activate(1);
  EXPECT_NEAR(surface(a, a.neck_r - 1e-9), surface(a, a.neck_r + 1e-9), 1e-6);
  EXPECT_NEAR(20 + a.neck_top_z, surface(a, a.shank_r), 1e-9);
}

TEST_F(Activation, TaperAngleZeroDoesNotCutAndStaysFinite) {
  row(1) = make(TOOL_KIND_FLAT, 10, 0, 0, 0, 0, 0, 20);
  g_tool_table.lengths[1] = ToolLengthEntry{LENGTH_STEP3_AUTO, 60, 20, 4, 10, 0, 14};
  const ActiveTool& a = activate(1);
  EXPECT_EQ(0, a.cuts);
  EXPECT_TRUE(std::isfinite(a.neck_top_z));
  EXPECT_TRUE(std::isfinite(a.taper_slope));
  EXPECT_TRUE(std::isfinite(a.tool.cutting_height));
  EXPECT_LT(a.tool.cutting_height, 100.0f);
}

TEST_F(Activation, HolderStepsNeverNarrowAndTheConeFormStartsAtTheReach) {
  row(1) = make(TOOL_KIND_FLAT, 10, 0, 0, 0, 0, 0, 20);
  g_tool_table.lengths[1] = ToolLengthEntry{LENGTH_SIMPLE, 40, 0, 0, 0, 0, 0};
  ArborEntry h = {};
  h.defined = 1;
  h.form = ARBOR_PAIRS;
  h.count = 3;
  h.diameters[0] = 30; h.lengths[0] = 10;
  h.diameters[1] = 20; h.lengths[1] = 15;
  h.diameters[2] = 50; h.lengths[2] = 5;
  g_tool_table.arbors[1] = h;
  const ActiveTool& a = activate(1);
  // The heights start at the tool length of 40 and add each step's own length: 50, 65 and a top at
  // 70.
  EXPECT_EQ(40.0, a.holder_z[0]);
  EXPECT_EQ(50.0, a.holder_z[1]);
  EXPECT_EQ(65.0, a.holder_z[2]);
  EXPECT_EQ(70.0, a.holder_top_z);
  // The radius of pair n is stored at n + 1, because index 0 holds the radius just below the
  // holder: the blade's 5 here, the shank's reach radius in the second form.
  EXPECT_EQ(15.0, a.holder_r[1]);
  EXPECT_EQ(15.0, a.holder_r[2]);  // 20 is narrower than the step below
  EXPECT_EQ(25.0, a.holder_max_r);
  EXPECT_EQ(5.0, a.holder_r[0]);
  g_tool_table.arbors[1].form = ARBOR_PAIRS2;
  activate(1);
  EXPECT_EQ(g_active_tool.reach_shank_r, g_active_tool.holder_r[0]);
  g_tool_table.arbors[1].count = 11;  // beyond the table: refused, never an index
  EXPECT_EQ(0, activate(1).cuts);
  EXPECT_EQ(0, g_active_tool.arbor.defined);
}

TEST_F(Activation, ClearancesAndWidening) {
  row(1) = make(TOOL_KIND_FLAT, 10, 0, 0, 0, 0, 0, 20);
  g_tool_table.lengths[1] = ToolLengthEntry{LENGTH_SIMPLE, 40, 0, 0, 0, 0, 0};
  g_tool_settings.optimise_output_run = 1;
  activate(1);
  // With pitch 0.5 and blade radius 5 the margin is sqrt(5.5^2 + 0.25^2) - 5, the same rule as for
  // the holder. The 0.0625 in the expected reach radius is the square of half the pitch.
  EXPECT_NEAR(0.505678886386, g_tool_clearance_margin, 1e-9);
  EXPECT_NEAR(5.505678886386, g_active_tool.blade_clear_r, 1e-9);
  EXPECT_NEAR(std::sqrt(5.5 * 5.5 + 0.0625), g_active_tool.reach_blade_r, 1e-12);
  g_tool_settings.high_speed_run = 1;
  // The high-speed setting takes effect here without a new activation, since this call works out
  // the margin again from the settings.
  def_update_tool_clearances();
  EXPECT_EQ(0.0, g_tool_clearance_margin);
  g_tool_settings = DefToolSettings{};
  g_tool_settings.tool_clearance_mode = TOOL_CLEARANCE_VALUE;
  g_tool_settings.tool_clearance_value = 0.25;
  activate(1);
  EXPECT_EQ(0.25, g_tool_clearance_margin);

  g_tool_settings.arbor_clearance_mode = ARBOR_CLEARANCE_YES;
  g_tool_table.arbors[1].defined = 1;
  g_tool_table.arbors[1].count = 1;
  g_tool_table.arbors[1].diameters[0] = 20;
  g_tool_table.arbors[1].lengths[0] = 10;
  // The holder is widened only when a pitch is passed, and only in the active copy. If the table
  // row were changed, every further activation would widen it again, and the call with pitch 0
  // could not return to 20.
  activate(1, 0.5);
  EXPECT_NEAR(21.005952, g_active_tool.arbor.diameters[0], 1e-5);
  EXPECT_EQ(20.0f, g_tool_table.arbors[1].diameters[0]);  // the table row is not widened
  activate(1, 0.0);
  EXPECT_EQ(20.0f, g_active_tool.arbor.diameters[0]);
}

TEST_F(Activation, AttachmentOuterBoundIsTheWidestStep) {
  row(1) = make(TOOL_KIND_FLAT, 10, 0, 0, 0, 0, 0, 20);
  g_tool_table.lengths[1] = ToolLengthEntry{LENGTH_SIMPLE, 40, 0, 0, 0, 0, 0};
  g_machine.attachment_count = 2;
  g_machine.attachment_list[0] = 3;
  g_machine.attachment_list[1] = 5;
  g_machine.attachment_in_use = 2;
  AttachmentDef& at = g_machine.attachments[5];
  at.defined = 1;
  at.step_count = 2;
  at.step_sizes[0] = 100; at.step_heights[0] = 50;
  at.step_sizes[1] = 80; at.step_heights[1] = 30;
  g_tool_settings.arbor_check_on = 1;
  const ActiveTool& a = activate(1);
  EXPECT_EQ(1, a.attachment_on);
  // These arrays are filled from index 1, with half of each step size. The heights stack on the
  // tool length: 40 + 50 = 90, then 90 + 30 = 120. The widest step is the lower one, so the outer
  // bound cannot be read from the last entry.
  EXPECT_EQ(50.0, a.attach_r[1]);
  EXPECT_EQ(40.0, a.attach_r[2]);
  EXPECT_EQ(50.0, a.attach_max_r);
  EXPECT_EQ(90.0, a.attach_z[1]);
  EXPECT_EQ(120.0, a.attach_z[2]);
  EXPECT_EQ(50.0, a.attach_pic_half_width[0]);
  // A position beyond the list is no attachment, never an index.
  g_machine.attachment_in_use = 3;
  EXPECT_EQ(0, activate(1).attachment_on);
  g_machine.attachment_in_use = 0;
  EXPECT_EQ(0, activate(1).attachment_on);
}

TEST_F(Activation, FeedRange) {
  row(1) = make(TOOL_KIND_FLAT, 10, 0, 0, 0, 0, 0, 20);
  g_machine.max_feedrate[1] = 12000;
  activate(1);
  EXPECT_EQ(50.0f, g_feed_min);
  EXPECT_EQ(12000.0f, g_feed_max);
  // Once a feed table is enabled, its feeds replace the machine's range. Each pair takes two
  // places, so the feed of the second pair is at index 2. The upper value follows the last pair,
  // 300, even though the first holds 500.
  g_tool_table.opt_feeds[1].enabled[0] = 1;
  g_tool_table.opt_feeds[1].feeds[0][0] = 500;
  activate(1);
  EXPECT_EQ(500.0f, g_feed_min);
  EXPECT_EQ(500.0f, g_feed_max);
  g_tool_table.opt_feeds[1].pair_count[0] = 2;
  g_tool_table.opt_feeds[1].feeds[0][2] = 300;
  activate(1);
  EXPECT_EQ(300.0f, g_feed_max);
}

TEST_F(Activation, SlotZeroShiftAndPen) {
  row(1) = make(TOOL_KIND_FLAT, 10, 0, 0, 0, 0, 0, 20);
  g_tool_table.pens[1] = 3;
  activate(1);
  EXPECT_EQ(6, g_cut_pen_code);
  row(0) = make(TOOL_KIND_BALL, 6, 3, 0, 3, 0, 0, 20);
  // Slot 0 may leave its shift and pen open: the no-shift mark comes out as 0, and pen -1 keeps
  // the 3 of the tool active before. The calls in this test therefore build on each other and
  // cannot be reordered.
  g_tool_table.shifts[0] = TMP_NO_SHIFT;
  g_tool_table.pens[0] = -1;
  g_tmp_tool_active = 1;
  activate(0);
  EXPECT_EQ(0.0f, g_active_tool.shift);
  EXPECT_EQ(3, g_active_tool.pen);
  EXPECT_EQ(6, g_cut_pen_code);
  EXPECT_EQ(1, g_tmp_tool_active);
  g_tool_table.pens[0] = 8;
  g_tool_table.shifts[0] = 1.5f;
  activate(0);
  EXPECT_EQ(CELL_PAINTED, g_cut_pen_code);
  EXPECT_EQ(1.5f, g_active_tool.shift);
  g_tool_table.pens[0] = 42;  // no pen-bits entry: the pen stays
  activate(0);
  EXPECT_EQ(8, g_active_tool.pen);
  activate(1);
  // Activating slot 0 leaves the temporary-tool flag set, and going to another slot clears it.
  EXPECT_EQ(0, g_tmp_tool_active);
}

TEST_F(Activation, RefusedActivationLeavesTheActiveToolWhole) {
  row(1) = make(TOOL_KIND_BULL, 10, 2, 3, 2, 0, 0, 30);
  g_tool_table.shifts[1] = 0.75f;
  activate(1);
  // The shift of 0.75 makes the active tool differ from a plain bull tool, so a refused call that
  // had reset or partly filled the record would be caught by the byte comparison. Slot 2 exists
  // but is undefined, while 11 and -1 lie outside the table.
  ActiveTool before = g_active_tool;
  EXPECT_EQ(DEF_UNDEFINED_SLOT, def_activate_tool(2, 1, 0.0));
  EXPECT_EQ(DEF_NO_SUCH_SLOT, def_activate_tool(11, 1, 0.0));
  EXPECT_EQ(DEF_NO_SUCH_SLOT, def_activate_tool(-1, 1, 0.0));
  EXPECT_EQ(0, memcmp(&before, &g_active_tool, sizeof before));
}

TEST_F(Activation, RedrawRebuildsOutlineAndPen) {
  row(1) = make(TOOL_KIND_FLAT, 10, 0, 0, 0, 0, 0, 20);
  g_tool_table.pens[1] = 2;
  g_tool_settings.tool_display = 1;
  g_tool_view_calls.pen_exists = 1;
  g_colors.c[COLOR_PEN2] = 0x123456;
  // The tool pen starts with a colour different from pen 2, so the first redraw has to make a new
  // pen. After that the colours agree, and the count stays at 1.
  g_colors.c[COLOR_TOOL_PEN] = 0;
  (void)def_activate_tool(1, 1, 0.0);  // the hooks tell
  EXPECT_EQ(1, g_tool_view_calls.outlines_built);
  EXPECT_EQ(1, g_tool_view_calls.pens_recreated);
  EXPECT_EQ(0x123456u, g_colors.c[COLOR_TOOL_PEN]);
  (void)def_activate_tool(1, 1, 0.0);  // same colour: no new pen
  EXPECT_EQ(1, g_tool_view_calls.pens_recreated);
  (void)def_activate_tool(1, 0, 0.5);
  // Three activations give two outlines in total, so one of the last two built none.
  EXPECT_EQ(2, g_tool_view_calls.outlines_built);
}

TEST_F(Activation, ProfileFaultsAreLogged) {
  app_set_log_dir("");
  // An old log could already hold the expected line, so it is removed first and the text found
  // below must come from this activation.
  remove("paldex.log");
  row(1) = make(TOOL_KIND_OTHER, 10, 0, 0, 0, 95, 0, 20);
  activate(1);
  std::string text = read_file("paldex.log");
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.find("TOOL 1: bottom angle outside 0..90 degrees; the tool does not cut"), std::string::npos);
}

}  // namespace
