// The sweep kernel against fine stepping with the ordinary kernel: the same move on the same block
// cut once in one pass and once in steps of a tenth of the pitch, heights compared cell by cell.
//
// Bound. Stepping cuts the union of the tool at discrete points of the path, so between two
// step points a cell can stand higher than under the continuous sweep: at most by the sagitta of
// the tool surface over half a step, delta^2 / (2 h), where delta is half the step length and h
// the smallest height of the tool's corner centre above the cut surface in the engaged part
// (corner radius minus the deepest engagement). Along an arc of radius Ra a cell up to the tool
// radius R outside the arc sees the step points (Ra + R) / Ra times farther apart, which scales
// delta^2 by that factor. Both sides round the surface to a float; the bound adds two units of
// the last place at the block's height.
//
// What the sweep leaves by design is listed, not hidden by the bound: the start cap (the
// previous move left the tool at the start point). Both blocks get the tool's plunge at the
// start point first, as a run leaves it there; a separate test checks that the sweep itself
// leaves that cap untouched.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cut_fixture.h"
#include "sweep_fixture.h"
#include "cutting/sweep_internal.h"

namespace {

using sx::arc;
using sx::line;
using sx::path_points;

const double TOP = 10.0;
const double PITCH = 0.1;

struct Block {
  int nx = 241, ny = 241;
  double pitch = PITCH;
};

void setup(const fx::ToolSpec& tool, const Block& b = Block()) {
  fx::reset_engine();
  ASSERT_TRUE(fx::make_grid(b.nx, b.ny, b.pitch, TOP));
  g_tool_settings.high_speed_run = 1;  // the stepped side cuts as a high-speed run steps
  fx::set_tool(tool);
}

void step_at(const double* pos, int kind) {
  CutStepRequest r = fx::request(pos, kind <= 1 ? kind : CUT_MOVE_LINEAR);
  fx::step(&r);
  for (int i = 0; i < 3; i++) g_prev_tool_position[i] = pos[i];
}

// The tool's plunge at the start point, as the previous move leaves the block.
void plunge_at_start(const CutSweepMove& m) {
  fx::place(m.start[0], m.start[1], m.start[2]);
  step_at(m.start, CUT_MOVE_LINEAR);
}

int sweep(CutSweepMove m, int run = fx::RESULT_RUN) {
  CutStepRequest r = fx::request(m.end, m.kind <= 1 ? m.kind : CUT_MOVE_LINEAR, run);
  int rc = cut_sweep_move(&r, &m);
  if (g_cut_result.work_state == WORK_MODIFIED) work_set_modified();
  return rc;
}

std::vector<float> heights() { return std::vector<float>(g_work.heights, g_work.heights + g_work.cell_count); }
void set_heights(const std::vector<float>& h) { memcpy(g_work.heights, h.data(), h.size() * sizeof(float)); }

double sagitta_bound(double step, double engaged_height, double arc_radius = HUGE_VAL,
                     double tool_radius = 0.0) {
  double delta2 = step * step / 4.0;
  if (std::isfinite(arc_radius)) delta2 *= (arc_radius + tool_radius) / arc_radius;
  return delta2 / (2.0 * engaged_height) + 2.0 * (double)FLT_EPSILON * TOP;
}

struct Comparison {
  double max_diff = 0.0;  // largest |sweep - stepped|
  int worst = -1;
  int swept_cells = 0;    // cells the sweep lowered
};

// Cuts the move both ways from the same block, after the plunge at its start: base and swept
// get the heights before and after the sweep; the block is left as fine stepping cuts it.
int cut_both_ways(const CutSweepMove& m, std::vector<float>* base, std::vector<float>* swept) {
  plunge_at_start(m);
  *base = heights();
  int rc = sweep(m);
  *swept = heights();
  set_heights(*base);
  fx::place(m.start[0], m.start[1], m.start[2]);
  for (const auto& p : path_points(m, PITCH / 10.0)) step_at(p.data(), m.kind);
  return rc;
}

// The two cuts of the move compared cell by cell.
Comparison compare(const CutSweepMove& m, int expected_rc = CUT_SWEEP_DONE) {
  std::vector<float> base, swept;
  EXPECT_EQ(cut_both_ways(m, &base, &swept), expected_rc);
  std::vector<float> stepped = heights();
  Comparison c;
  for (size_t k = 0; k < swept.size(); k++) {
    double d = std::fabs((double)swept[k] - (double)stepped[k]);
    if (d > c.max_diff) c.max_diff = d, c.worst = (int)k;
    if (swept[k] < base[k]) c.swept_cells++;
  }
  return c;
}

std::string cell_name(int k) {
  if (k < 0) return "none";
  return "(" + std::to_string(k % g_work.nx) + ", " + std::to_string(k / g_work.nx) + ")";
}

fx::ToolSpec ball(double d = 10.0) {
  fx::ToolSpec t;
  t.kind = TOOL_KIND_BALL;
  t.d = d;
  t.r = d / 2;
  return t;
}

fx::ToolSpec flat(double d = 8.0) {
  fx::ToolSpec t;
  t.kind = TOOL_KIND_FLAT;
  t.d = d;
  t.r = 0.0;
  return t;
}

fx::ToolSpec bull(double d = 10.0, double r = 2.0) {
  fx::ToolSpec t;
  t.kind = TOOL_KIND_BULL;
  t.d = d;
  t.r = r;
  return t;
}

// ---- level lines ----

struct LineCase {
  const char* name;
  double x0, y0, x1, y1;
};

const LineCase LINES[] = {
    {"along +Y", 12, 4, 12, 20},       {"along -Y", 12, 20, 12, 4},
    {"along +X", 3, 11, 21, 11},       {"along -X", 21, 11.05, 3, 11.05},
    {"oblique +X+Y", 4, 5, 19, 17},    {"oblique -X+Y", 19, 5, 4, 18.3},
    {"oblique -X-Y", 20, 19, 6, 4.5},  {"oblique +X-Y", 3.3, 19, 20, 2},
    {"shallow oblique", 3, 10, 21, 10.4}, {"steep oblique", 11, 3, 11.3, 21},
    {"leaving the block", 12, 12, 30, 26},
};

TEST(SweepLevelLines, EveryDirectionMatchesFineSteppingForBallAndBullNose) {
  const double depth = 1.0;
  const fx::ToolSpec tools[] = {ball(), bull()};
  for (const fx::ToolSpec& tool : tools) {
    for (const LineCase& lc : LINES) {
      setup(tool);
      CutSweepMove m = line(lc.x0, lc.y0, TOP - depth, lc.x1, lc.y1, TOP - depth);
      Comparison c = compare(m);
      double bound = sagitta_bound(PITCH / 10.0, tool.r - depth);
      EXPECT_GT(c.swept_cells, 100) << lc.name;
      EXPECT_LE(c.max_diff, bound) << lc.name << " kind " << tool.kind << " worst cell " << cell_name(c.worst);
    }
  }
}

// A flat end mill's wall: a cell whose distance from the path lies within the sagitta of half a
// step below the radius can be missed by every step point although the continuous sweep reaches
// it; those cells (and only those) may differ by the whole depth.
TEST(SweepLevelLines, FlatEndMillMatchesFineSteppingOffItsWall) {
  const LineCase cases[] = {LINES[0], LINES[3], LINES[4], LINES[7]};
  for (const LineCase& lc : cases) {
    setup(flat());
    CutSweepMove m = line(lc.x0, lc.y0, TOP - 1.5, lc.x1, lc.y1, TOP - 1.5);
    std::vector<float> base, swept;
    ASSERT_EQ(cut_both_ways(m, &base, &swept), CUT_SWEEP_DONE);
    double DX = lc.x1 - lc.x0, DY = lc.y1 - lc.y0, L = std::hypot(DX, DY);
    double rim = (PITCH / 20.0) * (PITCH / 20.0) / (2.0 * 4.0) + 1e-9;
    for (int k = 0; k < (int)g_work.cell_count; k++) {
      double x = (k % g_work.nx) * PITCH, y = (k / g_work.nx) * PITCH;
      double t = ((x - lc.x0) * DX + (y - lc.y0) * DY) / (L * L);
      t = t < 0 ? 0 : t > 1 ? 1 : t;
      double dist = std::hypot(x - lc.x0 - t * DX, y - lc.y0 - t * DY);
      if (dist > 4.0 - rim && dist <= 4.0 + 1e-9) continue;
      ASSERT_EQ(swept[k], g_work.heights[k]) << lc.name << " cell " << cell_name(k);
    }
  }
}

TEST(SweepLevelLines, StartCapIsLeftAndEndCapTakesTheToolSurface) {
  setup(ball());
  CutSweepMove m = line(10, 10, TOP - 1, 10, 20, TOP - 1);
  ASSERT_EQ(sweep(m), CUT_SWEEP_DONE);
  const ActiveTool& t = g_active_tool;
  for (int j = 0; j < g_work.ny; j++) {
    for (int i = 0; i < g_work.nx; i++) {
      double x = i * PITCH, y = j * PITCH;
      float h = g_work.heights[j * g_work.nx + i];
      if (y < 10.0 - 1e-9) {
        ASSERT_EQ(h, (float)TOP) << "behind the start " << i << ", " << j;
        continue;
      }
      if (y > 20.0 + 1e-9) {
        double r2 = (x - 10) * (x - 10) + (y - 20) * (y - 20);
        float z = r2 <= t.blade_top_r2 ? cut_profile_height_sq(TOP - 1, TOP - 1 + 5, r2) : (float)TOP;
        ASSERT_EQ(h, std::fmin(z, (float)TOP)) << "end cap " << i << ", " << j;
      }
    }
  }
}

TEST(SweepLevelLines, ObliqueCellsWithFootAtTheStartAreNotCutAndAtTheEndTakeTheBody) {
  setup(ball());
  // Along the diagonal of the cells: cell (40, 40) has t = 0, cell (120, 120) t = 1.
  CutSweepMove m = line(4, 4, TOP - 1, 12, 12, TOP - 1);
  ASSERT_EQ(sweep(m), CUT_SWEEP_DONE);
  EXPECT_EQ(g_work.heights[40 * g_work.nx + 40], (float)TOP);
  EXPECT_EQ(g_work.heights[41 * g_work.nx + 41], (float)(TOP - 1));
  EXPECT_EQ(g_work.heights[120 * g_work.nx + 120], (float)(TOP - 1));
  // A cell beside the end point, on the end normal (t = 1), at the body height of its distance.
  double d = std::hypot(0.5, 0.5);
  EXPECT_NEAR(g_work.heights[115 * g_work.nx + 125], cut_profile_height(TOP - 1, TOP + 4, d, d * d), 1e-6);
}

// ---- ramps ----

struct RampCase {
  const char* name;
  double x0, y0, z0, x1, y1, z1;
};

const RampCase RAMPS[] = {
    {"down along +X", 4, 12, TOP + 0.5, 20, 12, TOP - 2},
    {"down along -X", 20, 12.03, TOP, 6, 12.03, TOP - 2},
    {"up along +X", 4, 12, TOP - 2, 20, 12, TOP - 0.5},
    {"up along -X", 20, 12, TOP - 2, 5, 12, TOP},
    {"down along +Y", 12, 4, TOP, 12, 20, TOP - 2},
    {"down along -Y", 12.07, 20, TOP, 12.07, 5, TOP - 1.5},
    {"up along +Y", 12, 4, TOP - 2, 12, 20, TOP},
    {"up along -Y", 12, 20, TOP - 2, 12, 4, TOP - 0.2},
    {"steep down along +X", 10, 12, TOP + 1, 11, 12, TOP - 2},
    {"plunge", 12, 12, TOP + 3, 12, 12, TOP - 2},
    {"oblique down", 4, 5, TOP, 19, 16, TOP - 2},
    {"oblique down -X-Y", 19, 18, TOP, 5, 6, TOP - 1.8},
    {"oblique up", 4, 5, TOP - 2, 19, 16, TOP},
    {"oblique up +X-Y", 4, 19, TOP - 2, 18, 6, TOP - 0.3},
    {"steep oblique down", 11, 11, TOP + 1, 12, 12.5, TOP - 2},
};

TEST(SweepRamps, BallEndRampsMatchFineStepping) {
  for (const RampCase& rc : RAMPS) {
    setup(ball());
    CutSweepMove m = line(rc.x0, rc.y0, rc.z0, rc.x1, rc.y1, rc.z1);
    Comparison c = compare(m);
    double bound = sagitta_bound(PITCH / 10.0, 5.0 - 2.0);
    EXPECT_GT(c.swept_cells, 50) << rc.name;
    EXPECT_LE(c.max_diff, bound) << rc.name << " worst cell " << cell_name(c.worst);
  }
}

TEST(SweepRamps, PlungeLowersTheBallAroundTheEndPointOnly) {
  setup(ball());
  CutSweepMove m = line(12, 12, TOP + 3, 12, 12, TOP - 2);
  ASSERT_EQ(sweep(m), CUT_SWEEP_DONE);
  for (int k = 0; k < (int)g_work.cell_count; k++) {
    double x = (k % g_work.nx) * PITCH - 12, y = (k / g_work.nx) * PITCH - 12, r2 = x * x + y * y;
    float expect = r2 <= 25.0 ? std::fmin((float)TOP, (float)(TOP + 3 - std::sqrt(25.0 - r2))) : (float)TOP;
    ASSERT_NEAR(g_work.heights[k], expect, 2e-6) << cell_name(k);
  }
}

TEST(SweepRamps, AscendingRampLeavesTheStartSphere) {
  setup(ball());
  CutSweepMove m = line(6, 12, TOP - 2, 18, 12, TOP);
  ASSERT_EQ(sweep(m), CUT_SWEEP_DONE);
  // The start sphere's tangent point of the row through the start lies at x = 6 + e; every cell
  // behind it keeps the block's top.
  double k = 12.0 / 2.0, e = 5.0 / std::sqrt(1 + k * k);
  for (int i = 0; i < g_work.nx; i++) {
    if (i * PITCH < 6 + e - 1e-9) {
      ASSERT_EQ(g_work.heights[120 * g_work.nx + i], (float)TOP) << i;
    }
  }
  EXPECT_LT(g_work.heights[120 * g_work.nx + 100], (float)TOP);
}

// ---- arcs ----

struct ArcCase {
  const char* name;
  int kind;
  double cx, cy, ra, a0, sweep;
};

const ArcCase XY_ARCS[] = {
    {"quarter ccw", 3, 12, 12, 6, 0.3, fx::PI / 2},
    {"quarter cw", 2, 12, 12, 6, 2.0, fx::PI / 2},
    {"three quarters ccw", 3, 12, 12, 7, -1.0, 1.5 * fx::PI},
    {"full circle", 3, 12, 12, 6, 0.0, 2 * fx::PI},
    {"full circle cw", 2, 12, 12, 6.5, 1.0, 2 * fx::PI},
    {"tighter than the tool", 3, 12, 12, 3, 0.7, 1.2 * fx::PI},
    {"radius below the tool's", 2, 12, 12, 1.5, 0.2, fx::PI},
    {"leaving the block", 3, 20, 20, 8, -0.5, fx::PI},
};

TEST(SweepArcs, XyArcsMatchFineSteppingForEveryToolKind) {
  fx::ToolSpec taper;
  taper.kind = TOOL_KIND_TAPER_BALL;
  taper.r = 3.0;
  taper.side_deg = 5.0;
  const fx::ToolSpec tools[] = {ball(), bull(), taper, flat()};
  for (const fx::ToolSpec& tool : tools) {
    for (const ArcCase& ac : XY_ARCS) {
      setup(tool);
      const double c[3] = {ac.cx, ac.cy, 0};
      CutSweepMove m = arc(ac.kind, 0, 1, 2, c, ac.ra, ac.a0, ac.sweep, TOP - 1);
      std::vector<float> base, swept;
      ASSERT_EQ(cut_both_ways(m, &base, &swept), CUT_SWEEP_DONE) << ac.name;
      double corner = tool.kind == TOOL_KIND_FLAT ? 1e9 : tool.r - 1.0;
      double R = g_active_tool.blade_top_r;
      double bound = sagitta_bound(PITCH / 10.0, corner, ac.ra, R);
      double rim = (PITCH / 20.0) * (PITCH / 20.0) / (2.0 * R) + 1e-9;
      int lowered = 0;
      for (int k = 0; k < (int)g_work.cell_count; k++) {
        if (swept[k] < base[k]) lowered++;
        // The flat end mill's wall (see FlatEndMillMatchesFineSteppingOffItsWall).
        if (tool.kind == TOOL_KIND_FLAT) {
          double x = (k % g_work.nx) * PITCH - ac.cx, y = (k / g_work.nx) * PITCH - ac.cy;
          double d = std::fabs(std::hypot(x, y) - ac.ra);
          if (d > R - rim - 1e-6 && d <= R + 1e-6) continue;
        }
        double diff = std::fabs((double)swept[k] - (double)g_work.heights[k]);
        ASSERT_LE(diff, bound) << ac.name << " kind " << tool.kind << " cell " << cell_name(k);
      }
      EXPECT_GT(lowered, 100) << ac.name;
    }
  }
}

struct VerticalCase {
  const char* name;
  int kind, normal;
  double a0, sweep;  // from the first in-plane axis toward the second
};

// In the Z-X plane (slots 2, 0) angle 0 points along +Z; in the Y-Z plane (slots 1, 2) along +Y.
const VerticalCase VERTICAL[] = {
    {"Z-X convex ccw", 3, 1, -fx::PI / 2, fx::PI},   // from X = -Ra over the top to X = Ra
    {"Z-X convex cw", 2, 1, fx::PI / 2, fx::PI},     // from X = Ra over the top to X = -Ra
    {"Z-X concave cw", 2, 1, -fx::PI / 2, fx::PI},   // from X = -Ra under the centre to X = Ra
    {"Z-X concave ccw", 3, 1, fx::PI / 2, fx::PI},   // from X = Ra under the centre to X = -Ra
    {"Z-X convex quarter", 3, 1, 0.0, fx::PI / 2},   // from the top down to X = Ra
    {"Z-X concave quarter", 3, 1, fx::PI, fx::PI / 2},  // from the bottom up to X = -Ra
    {"Y-Z concave ccw", 3, 0, fx::PI, fx::PI},       // from Y = -Ra under the centre to Y = Ra
    {"Y-Z convex cw", 2, 0, fx::PI, fx::PI},         // from Y = -Ra over the top to Y = Ra
    {"Y-Z convex quarter", 2, 0, fx::PI / 2, fx::PI / 2},  // from the top down to Y = Ra
};

// What an XY arc leaves by itself: cells beyond the sweep that lie angularly nearer the start are
// the start cap's; those nearer the end are cut only within the sweep radius of the end point,
// to the end cap's surface.
TEST(SweepArcs, QuarterArcLeavesTheStartSideAndCapsTheEnd) {
  setup(ball());
  const double c[3] = {12, 12, 0};
  CutSweepMove m = arc(3, 0, 1, 2, c, 6, 0.0, fx::PI / 2, TOP - 1);
  ASSERT_EQ(sweep(m), CUT_SWEEP_DONE);
  for (int j = 0; j < g_work.ny; j++) {
    for (int i = 0; i < g_work.nx; i++) {
      double x = i * PITCH - 12, y = j * PITCH - 12;
      double a = std::atan2(y, x);  // -pi .. pi, the sweep runs from 0 to pi / 2
      float h = g_work.heights[j * g_work.nx + i];
      if (a >= 0 && a <= fx::PI / 2) continue;
      double to_start = a < 0 ? -a : 2 * fx::PI - a, to_end = a < 0 ? a + 1.5 * fx::PI : a - fx::PI / 2;
      if (to_start < to_end) {
        ASSERT_EQ(h, (float)TOP) << "nearer the start " << i << ", " << j;
        continue;
      }
      double r2 = (x - 0) * (x - 0) + (y - 6) * (y - 6);
      if (r2 > 25.0 + 1e-9) {
        ASSERT_EQ(h, (float)TOP) << "beyond the end cap " << i << ", " << j;
      } else if (r2 < 25.0 - 1e-9) {
        ASSERT_NEAR(h, std::fmin((float)TOP, cut_profile_height_sq(TOP - 1, TOP + 4, r2)), 1e-6) << i << ", " << j;
      }
    }
  }
}

TEST(SweepArcs, VerticalHalfArcsOfABallMatchFineStepping) {
  for (const VerticalCase& vc : VERTICAL) {
    setup(ball());
    int a1 = vc.normal == 1 ? 2 : 1, a2 = vc.normal == 1 ? 0 : 2;
    const double ra = 8.0;
    // Both reach 2 mm below the top at most: a convex arc at its ends, a concave one at its
    // lowest point.
    int convex = std::strstr(vc.name, "convex") != nullptr;
    double cz = convex ? TOP - 2 : TOP - 2 + ra;
    const double c[3] = {12, 12, cz};
    CutSweepMove m = arc(vc.kind, a1, a2, vc.normal, c, ra, vc.a0, vc.sweep, 12.05);
    Comparison cmp = compare(m);
    double bound = sagitta_bound(PITCH / 10.0, 5.0 - 2.0, ra, 5.0);
    EXPECT_GT(cmp.swept_cells, 50) << vc.name;
    EXPECT_LE(cmp.max_diff, bound) << vc.name << " worst cell " << cell_name(cmp.worst);
  }
}

TEST(SweepArcs, VerticalArcsWithoutAHalfArcClassAreHandedBackUnchanged) {
  setup(ball());
  const double c[3] = {12, 12, TOP - 2};
  const CutSweepMove cases[] = {
      arc(3, 2, 0, 1, c, 6, 0.0, 1.5 * fx::PI, 12),  // three quarters
      arc(3, 2, 0, 1, c, 6, 1.2, 1.0, 12),           // over the arc's extreme in X
      arc(3, 1, 2, 0, c, 6, 0.5, fx::PI, 12),
  };
  for (const CutSweepMove& m : cases) {
    std::vector<float> before = heights();
    EXPECT_EQ(sweep(m), CUT_SWEEP_STEP_IT);
    EXPECT_EQ(heights(), before);
    EXPECT_EQ(g_cut_result.cut, 0);
  }
}

// A convex arc tighter than the ball: between the two end spheres the ball sweeps cells the end
// spheres do not reach, and no offset circle covers them; the kernel hands it back to stepping.
TEST(SweepArcs, ConvexArcTighterThanTheBallIsHandedBack) {
  setup(ball());
  const double c[3] = {12, 12, TOP - 3};
  CutSweepMove m = arc(3, 2, 0, 1, c, 2.0, -fx::PI / 2, fx::PI, 12);
  std::vector<float> before = heights();
  EXPECT_EQ(sweep(m), CUT_SWEEP_STEP_IT);
  EXPECT_EQ(heights(), before);
  // The same arc concave is swept and matches stepping.
  setup(ball());
  const double c2[3] = {12, 12, TOP - 2 + 2.0};
  CutSweepMove m2 = arc(2, 2, 0, 1, c2, 2.0, -fx::PI / 2, fx::PI, 12);
  Comparison cmp = compare(m2);
  EXPECT_LE(cmp.max_diff, sagitta_bound(PITCH / 10.0, 3.0, 2.0, 5.0)) << cell_name(cmp.worst);
}

TEST(SweepArcs, VerticalArcAboveTheWorkReturnsAtOnceEvenWithoutAClass) {
  setup(ball());
  const double c[3] = {12, 12, TOP + 10};
  CutSweepMove m = arc(3, 2, 0, 1, c, 6, 0.0, 1.5 * fx::PI, 12);
  EXPECT_EQ(sweep(m), CUT_SWEEP_DONE);
  EXPECT_EQ(g_cut_result.cut, 0);
}

TEST(SweepArcs, NegativeStartRadiusIsNormalisedInTheMove) {
  setup(ball());
  const double c[3] = {12, 12, 0};
  CutSweepMove m = arc(3, 0, 1, 2, c, 6, 0.0, fx::PI / 2, TOP + 5);  // above the work
  m.start_radius = -6, m.end_radius = -6;
  for (int i = 0; i < 3; i++) m.start_vector[i] = -m.start_vector[i], m.end_vector[i] = -m.end_vector[i];
  CutStepRequest r = fx::request(m.end);
  EXPECT_EQ(cut_sweep_move(&r, &m), CUT_SWEEP_DONE);
  EXPECT_EQ(m.start_radius, 6.0);
  EXPECT_EQ(m.end_radius, 6.0);
  EXPECT_DOUBLE_EQ(m.start_vector[0], 1.0);
  EXPECT_NEAR(m.end_vector[1], 1.0, 1e-12);
}

// ---- the frame ----

TEST(SweepFrame, ResultsAfterACallAndTheCutCellsByte) {
  setup(ball());
  g_cut_result.volume = 3.0, g_cut_result.torque = 2.0;
  g_cut_result.over_length = g_cut_result.over_chip = g_cut_result.hit_attachment = 1;
  g_cut_result.contact = CUT_CONTACT_EDGE;  // left by an earlier step
  g_cut_result.direction = CUT_DIRECTION_UP;
  for (uint32_t k = 0; k < g_work.cell_count; k++) g_work.attrs[k] = 0x30 | 0x01;
  ASSERT_EQ(sweep(line(5, 5, TOP - 1, 18, 14, TOP - 1)), CUT_SWEEP_DONE);
  EXPECT_EQ(g_cut_result.volume, 0.0);
  EXPECT_EQ(g_cut_result.torque, 0.0);
  EXPECT_EQ(g_cut_result.over_length + g_cut_result.over_chip + g_cut_result.hit_attachment, 0);
  EXPECT_EQ(g_cut_result.contact, CUT_CONTACT_NONE);
  EXPECT_EQ(g_cut_result.direction, CUT_NO_DIRECTION);
  EXPECT_EQ(g_cut_result.cut, 1);
  EXPECT_EQ(g_cut_result.work_state, WORK_MODIFIED);
  int cut = 0;
  for (uint32_t k = 0; k < g_work.cell_count; k++) {
    if (g_work.heights[k] < (float)TOP) {
      ASSERT_EQ(g_work.attrs[k], g_active_tool.pen_code);
      ASSERT_EQ(g_work.line_numbers[k], 7);
      cut++;
    } else {
      ASSERT_EQ(g_work.attrs[k], 0x31);
    }
  }
  EXPECT_GT(cut, 1000);
}

TEST(SweepFrame, MoveAboveTheWorkCutsNothingAndMoveAtTheTopIsCut) {
  setup(ball());
  EXPECT_EQ(sweep(line(5, 5, TOP + 0.1, 18, 5, TOP + 0.2)), CUT_SWEEP_DONE);
  EXPECT_EQ(g_cut_result.cut, 0);
  EXPECT_EQ(g_work.state, WORK_UNIFORM);
  // At the top itself the tip touches: a ramp from the top down cuts.
  EXPECT_EQ(sweep(line(5, 5, TOP, 18, 5, TOP - 1)), CUT_SWEEP_DONE);
  EXPECT_EQ(g_cut_result.cut, 1);
  EXPECT_EQ(g_work.state, WORK_MODIFIED);
}

TEST(SweepFrame, ResultRunKeepsTheRectangleAndSkipRunRedrawsTheMove) {
  setup(ball());
  g_cut_view.project = fx::project;
  g_cut_result.max_x = 7, g_cut_result.max_y = 8, g_cut_result.min_x = 5, g_cut_result.min_y = 6;
  ASSERT_EQ(sweep(line(5, 5, TOP - 1, 18, 5, TOP - 1), fx::RESULT_RUN), CUT_SWEEP_DONE);
  EXPECT_EQ(g_cut_result.max_x, 7);
  EXPECT_EQ(g_cut_result.min_y, 6);
  EXPECT_EQ(g_work.screen_points[50 * g_work.nx + 100], 0);
  ASSERT_EQ(sweep(line(5, 12, TOP - 1, 18, 12, TOP - 1), fx::SKIP_RUN), CUT_SWEEP_DONE);
  int16_t sx = 0, sy = 0;
  size_t k = 120 * g_work.nx + 100;
  fx::project(100 * PITCH, 120 * PITCH, g_work.heights[k], &sx, &sy);
  EXPECT_EQ(g_work.screen_points[k], sx);
  EXPECT_EQ(g_work.screen_points[k + g_work.cell_count], sy);
  EXPECT_GE(g_cut_result.max_x, sx);
  EXPECT_LE(g_cut_result.min_x, (int)std::lround(5 * 8.0));
  g_cut_view.project = nullptr;
}

TEST(SweepFrame, StopCellIsReportedOutsideBatchModeOnly) {
  for (int batch = 0; batch <= 1; batch++) {
    setup(ball());
    g_cut_settings.run.batch = batch;
    g_cut_stop_cell.cell_index = 50 * g_work.nx + 100;
    g_cut_stop_cell.hit = 0;
    g_cut_result.stop_hit = 0;
    ASSERT_EQ(sweep(line(5, 5, TOP - 1, 18, 5, TOP - 1)), CUT_SWEEP_DONE);
    EXPECT_LT(g_work.heights[50 * g_work.nx + 100], (float)TOP);
    EXPECT_EQ(g_cut_result.stop_hit, batch ? 0 : 1);
    EXPECT_EQ(g_cut_stop_cell.hit, batch ? 0 : 1);
  }
}

TEST(SweepFrame, RapidMovesAtTheRapidCheckMarkTheirCutCellsNeighbours) {
  setup(ball());
  g_cut_settings.run.rapid_mode = RAPID_CHECK_STOP;
  ASSERT_EQ(sweep(line(5, 5, TOP - 1, 18, 5, TOP - 1, CUT_MOVE_RAPID)), CUT_SWEEP_DONE);
  int painted = 0;
  for (uint32_t k = 0; k < g_work.cell_count; k++) painted += (g_work.attrs[k] & CELL_PAINTED) != 0;
  EXPECT_GT(painted, 1000);
  EXPECT_EQ(g_work.attrs[0], 0);
  // A feed move below the rapid feed is not marked.
  setup(ball());
  g_cut_settings.run.rapid_mode = RAPID_CHECK_STOP;
  ASSERT_EQ(sweep(line(5, 5, TOP - 1, 18, 5, TOP - 1)), CUT_SWEEP_DONE);
  for (uint32_t k = 0; k < g_work.cell_count; k++) ASSERT_EQ(g_work.attrs[k] & CELL_PAINTED, 0);
}

// A holder step reaching below the top widens the sweep: with the holder cut, the cells beyond
// the cutting radius are painted and raise nothing; with it stopping, they raise the findings.
TEST(SweepFrame, HolderBelowTheTopIsCutOrReportedByTheArborCheck) {
  fx::ToolSpec t = ball();
  t.stick_out = 3.0;
  t.holder_count = 1;
  t.holder_d[0] = 16.0;
  t.holder_len[0] = 20.0;
  const int modes[] = {ARBOR_CHECK_CUT, ARBOR_CHECK_STOP};
  for (int mode : modes) {
    setup(t);
    g_cut_settings.run.arbor_mode = mode;
    ASSERT_EQ(sweep(line(5, 12, TOP - 4, 18, 12, TOP - 4)), CUT_SWEEP_DONE);
    // A cell 7 mm beside the line: beyond the ball (5), within the holder (8).
    size_t k = (size_t)(190 * g_work.nx + 100);
    EXPECT_EQ(g_work.heights[k], (float)(TOP - 4 + 3.0)) << mode;
    if (mode == ARBOR_CHECK_CUT) {
      EXPECT_EQ(g_work.attrs[k], g_active_tool.pen_code | CELL_PAINTED);
      EXPECT_EQ(g_cut_result.hit_arbor, 0);
      EXPECT_EQ(g_work.paint_state, PAINT_NONE);
    } else {
      EXPECT_EQ(g_cut_result.hit_arbor, 1);
      EXPECT_EQ(g_work.paint_state, PAINT_MIXED);
      EXPECT_NEAR(g_cut_contact.max_distance, 8.0, 0.1);
      EXPECT_EQ(g_cut_contact_tool, g_active_tool.number);
    }
  }
}

// The scans' skip against passing over the cells one by one: every start, end, direction and
// stride over a line whose cells stand above the bound here and there (often, and rarely enough
// for long runs of cells below it), one of them not a number.
TEST(SweepFrame, SkipFindsTheFirstCellAboveTheBoundAsTheCellByCellScan) {
  const int32_t n = 80;
  for (unsigned every : {11u, 37u}) {
    std::vector<float> cells(3 * n);
    unsigned seed = 12345;
    for (float& c : cells) {
      seed = seed * 1103515245u + 12345u;
      c = (seed >> 16) % every == 0 ? 2.0f : 1.0f;
    }
    cells[3 * 29] = cells[29] = std::nanf("");
    for (ptrdiff_t stride : {1, 3}) {
      for (int32_t from = 0; from < n; from++) {
        for (int32_t to = 0; to < n; to++) {
          for (int32_t dir : {1, -1}) {
            if (dir > 0 ? to < from : to > from) continue;
            int32_t want = from;
            while ((dir > 0 ? want <= to : want >= to) && !(cells[want * stride] > 1.5f)) want += dir;
            ASSERT_EQ(want, cut_sweep_next_above(cells.data(), stride, from, to, dir, 1.5f))
                << "every " << every << " stride " << stride << " from " << from << " to " << to
                << " dir " << dir;
          }
        }
      }
    }
  }
}

TEST(SweepFrame, MoveOffTheGridCutsNothing) {
  setup(ball());
  EXPECT_EQ(sweep(line(-30, 5, TOP - 1, -20, 5, TOP - 1)), CUT_SWEEP_DONE);
  EXPECT_EQ(sweep(line(5, 60, TOP - 1, 5, 80, TOP - 1)), CUT_SWEEP_DONE);
  EXPECT_EQ(sweep(line(40, 40, TOP - 1, 60, 55, TOP - 1)), CUT_SWEEP_DONE);
  EXPECT_EQ(sweep(line(40, 40, TOP, 60, 55, TOP - 1)), CUT_SWEEP_DONE);
  EXPECT_EQ(g_work.state, WORK_UNIFORM);
  for (uint32_t k = 0; k < g_work.cell_count; k++) ASSERT_EQ(g_work.heights[k], (float)TOP);
}

}  // namespace
