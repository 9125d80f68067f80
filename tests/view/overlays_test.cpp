// Tests of the overlay points: the axis triad, the origin marks, the block path of lines and
// arcs (chord counts, hidden rapid paths, the tip shift), NURBS curves and the work box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "definitions/controller.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "nc/nurbs.h"
#include "view/overlays.h"
#include "view_fixture.h"

namespace {

const double kPi = 3.14159265358979323846;

class Overlays : public ::testing::Test {
 protected:
  void SetUp() override {
    view_fresh(11, 11, 1.0, 0.0, 10.0);
    memset(&g_nc_move, 0, sizeof g_nc_move);
    memset(g_nc_modal.work_offset, 0, sizeof g_nc_modal.work_offset);
    g_nc_modal.plane_axes[0] = 0, g_nc_modal.plane_axes[1] = 1, g_nc_modal.plane_axes[2] = 2;
    g_nc_modal.rotation_mode = ROTATION_OFF;
    g_controller.axis_slots[0] = 0, g_controller.axis_slots[1] = 1, g_controller.axis_slots[2] = 2;
    g_active_tool.shift = 0.0f;
    view_set_run_paths(0, 0);
  }
  // A counter-clockwise XY arc of radius r about (cx, cy) from angle 0 through sweep.
  void arc(double r, double sweep, double cx = 0, double cy = 0) {
    NcMove* m = &g_nc_move;
    m->kind = NC_ARC_CCW;
    double s[3] = {cx + r, cy, 0}, e[3] = {cx + r * std::cos(sweep), cy + r * std::sin(sweep), 0};
    memcpy(m->exec_start, s, sizeof s);
    memcpy(m->exec_end, e, sizeof e);
    m->exec_centre[0] = cx, m->exec_centre[1] = cy, m->exec_centre[2] = 0;
    m->start_radius = m->end_radius = r;
    m->start_vector[0] = 1, m->start_vector[1] = 0, m->start_vector[2] = 0;
    m->sweep = sweep;
    m->arc_length = r * sweep;
  }
  double points_[70000][3];
  ViewPath path() { return ViewPath{VIEW_PATH_NONE, 0, points_, 70000}; }
};

TEST_F(Overlays, TriadInTheDefaultView) {
  ViewTriadShape s;
  view_triad_shape(&s);
  EXPECT_EQ(g_view_area_origin.x + 40, s.base[0]);
  EXPECT_EQ(g_view_rect.bottom - 40, s.base[1]);
  // 30 pixels at azimuth 315, elevation 45: X right and down, Y right and up, Z straight up.
  // Each component is truncated: 30 sin 45 = 21.2 gives 21; 30 sin 45 cos 45 is 15 within a
  // rounding error, below it for X (14) and above it for Y (15).
  EXPECT_EQ(s.base[0] + 21, s.tip[0][0]);
  EXPECT_EQ(s.base[1] + 14, s.tip[0][1]);
  EXPECT_EQ(s.base[0] + 21, s.tip[1][0]);
  EXPECT_EQ(s.base[1] - 15, s.tip[1][1]);
  EXPECT_EQ(s.base[0], s.tip[2][0]);
  EXPECT_EQ(s.base[1] - 21, s.tip[2][1]);
  // The Z letter sits 6 pixels beyond its arrow's end.
  EXPECT_EQ(s.tip[2][0] - 3, s.z[0][0]);
  EXPECT_EQ(s.tip[2][1] - 6 - 3, s.z[0][1]);
  EXPECT_EQ(s.tip[2][1] - 6 + 3, s.z[3][1]);
}

TEST_F(Overlays, TriadInTheTopView) {
  g_view.azimuth = 0;
  g_view.elevation = 0;
  view_update_rotation();
  ViewTriadShape s;
  view_triad_shape(&s);
  EXPECT_EQ(s.base[0] + 30, s.tip[0][0]);  // X to the right
  EXPECT_EQ(s.base[1], s.tip[0][1]);
  EXPECT_EQ(s.base[0], s.tip[1][0]);  // Y up the screen
  EXPECT_EQ(s.base[1] - 30, s.tip[1][1]);
  EXPECT_EQ(s.base[1], s.tip[2][1]);  // Z towards the viewer: no length
}

TEST_F(Overlays, WorkAxesLieOnTheProgramAxesWithoutAnOffset) {
  double tool[3] = {2, 3, 4};
  view_compute_origin_marks(tool);
  EXPECT_EQ(1, g_view_marks.work_offset_zero);
  EXPECT_EQ(0, memcmp(g_view_marks.program, g_view_marks.work, sizeof g_view_marks.work));
  int16_t x, y;
  view_project_point(-g_work.origin_x, -g_work.origin_y, 0, &x, &y);
  EXPECT_EQ(x, g_view_marks.program[0][0]);
  EXPECT_EQ(y, g_view_marks.program[0][1]);
  // The X tip 30 pixels along X.
  view_project_point(-g_work.origin_x + 30 / g_view.scale, -g_work.origin_y, 0, &x, &y);
  EXPECT_EQ(x, g_view_marks.program[1][0]);
  g_nc_modal.work_offset[0] = 5;
  g_nc_modal.work_offset[2] = 1;
  view_compute_origin_marks(tool);
  EXPECT_EQ(0, g_view_marks.work_offset_zero);
  view_project_point(5 - g_work.origin_x, -g_work.origin_y, 1, &x, &y);
  EXPECT_EQ(x, g_view_marks.work[0][0]);
  EXPECT_EQ(y, g_view_marks.work[0][1]);
  view_project_point(2 + 5 - g_work.origin_x, 3 - g_work.origin_y, 5, &x, &y);
  EXPECT_EQ(x, g_view_marks.tool[0]);
  EXPECT_EQ(y, g_view_marks.tool[1]);
}

TEST_F(Overlays, QuarterArcChordsByMovePitch) {
  struct { double pitch; int chords; } cases[] = {{1.0, 3}, {0.1, 16}, {0.5, 3}, {0.05, 31}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pitch);
    g_work.move_pitch = c.pitch;
    arc(1.0, kPi / 2);
    ViewPath p = path();
    EXPECT_EQ(VIEW_PATH_SOLID, view_block_path(&g_nc_move, &p));
    ASSERT_EQ(c.chords + 1, p.count);
    for (int i = 0; i < p.count; i++) {
      double x = p.points[i][0] + g_work.origin_x, y = p.points[i][1] + g_work.origin_y;
      EXPECT_NEAR(1.0, std::hypot(x, y), 1e-9);
      EXPECT_NEAR(kPi / 2 * i / c.chords, std::atan2(y, x), 1e-9);
    }
  }
}

TEST_F(Overlays, LongArcsDrawAtMostTwoChordsPerPixel) {
  g_work.move_pitch = 0.01;
  double r = 1000.0 / (kPi / 2);  // a quarter arc 1000 mm long
  arc(r, kPi / 2);
  ViewPath p = path();
  view_block_path(&g_nc_move, &p);
  int chords = p.count - 1;
  EXPECT_LE(chords, (int)std::ceil(2 * 1000.0 * g_view.scale));
  EXPECT_GE(chords, 3);
  EXPECT_EQ(3, view_arc_chord_count(1.0, 0.0, 100.0));  // no move pitch: the minimum
  EXPECT_EQ(3, view_arc_chord_count(NAN, 0.1, 100.0));
  EXPECT_EQ(200, view_arc_chord_count(1000.0, 0.01, 100.0));
}

TEST_F(Overlays, RapidPathsHiddenWithShiftAtRunStart) {
  NcMove* m = &g_nc_move;
  double s[3] = {1, 1, 5}, e[3] = {4, 2, 5};
  memcpy(m->exec_start, s, sizeof s);
  memcpy(m->exec_end, e, sizeof e);
  struct { int kind; double feed; int hide; int style; } cases[] = {
      {NC_RAPID, 0, 0, VIEW_PATH_DOTTED},
      {NC_RAPID, 0, 1, VIEW_PATH_NONE},
      {NC_LINEAR, 1000, 0, VIEW_PATH_SOLID},
      {NC_LINEAR, 1000, 1, VIEW_PATH_SOLID},
      {NC_LINEAR, 999999999.0, 0, VIEW_PATH_DASHDOT},
      {NC_LINEAR, 999999999.0, 1, VIEW_PATH_NONE},
      {5, 0, 0, VIEW_PATH_NONE},
  };
  for (const auto& c : cases) {
    m->kind = c.kind;
    m->feed = c.feed;
    view_set_run_paths(c.hide, 0);
    ViewPath p = path();
    EXPECT_EQ(c.style, view_block_path(m, &p)) << c.kind << " " << c.feed << " " << c.hide;
    EXPECT_EQ(c.style == VIEW_PATH_NONE ? 0 : 2, p.count);
  }
}

TEST_F(Overlays, PathEndsInTheGridFrameWithTheTipShift) {
  NcMove* m = &g_nc_move;
  m->kind = NC_LINEAR;
  m->feed = 100;
  double s[3] = {1, 2, 3}, e[3] = {4, 5, 6};
  memcpy(m->exec_start, s, sizeof s);
  memcpy(m->exec_end, e, sizeof e);
  g_nc_modal.work_offset[0] = 10, g_nc_modal.work_offset[1] = 20, g_nc_modal.work_offset[2] = 30;
  g_active_tool.shift = 2.5f;
  ViewPath p = path();
  view_block_path(m, &p);
  EXPECT_DOUBLE_EQ(4 + 10 - g_work.origin_x, p.points[1][0]);
  EXPECT_DOUBLE_EQ(5 + 20 - g_work.origin_y, p.points[1][1]);
  EXPECT_DOUBLE_EQ(6 + 30 - 2.5, p.points[1][2]);
  view_set_run_paths(0, 1);  // the command-point path keeps the tip shift
  view_block_path(m, &p);
  EXPECT_DOUBLE_EQ(6 + 30, p.points[1][2]);
}

TEST_F(Overlays, PointOnArcInSpace) {
  double base[3] = {1, 2, 3}, v1[3] = {1, 0, 0}, v2[3] = {0, 1, 0}, v3[3] = {0, 0, 1}, out[3] = {7, 7, 7};
  view_point_on_arc3d(base, v1, v2, v3, 2.0, 0.0, 3.0, 0.5, out);
  EXPECT_DOUBLE_EQ(1, out[0]);
  EXPECT_DOUBLE_EQ(4, out[1]);
  EXPECT_DOUBLE_EQ(3.5, out[2]);
  double keep[3] = {7, 8, 9};
  view_point_on_arc3d(base, v1, v2, v3, 2.0, 0.0, 0.0, 0.5, keep);  // |w| = 0: unchanged
  EXPECT_EQ(7, keep[0]);
  EXPECT_EQ(9, keep[2]);
}

TEST_F(Overlays, WorkBoxCorners) {
  int32_t c[8][2];
  view_work_box_points(c);
  int32_t x, y;
  view_project_point_int(10, 0, 0, &x, &y);  // (xmax, 0) at the bottom
  EXPECT_EQ(x, c[1][0]);
  EXPECT_EQ(y, c[1][1]);
  view_project_point_int(0, 10, 10, &x, &y);  // (0, ymax) at the top
  EXPECT_EQ(x, c[7][0]);
  EXPECT_EQ(y, c[7][1]);
}

// ---- NURBS curves ----

class NurbsPath : public Overlays {
 protected:
  void TearDown() override { nc_free_nurbs(); }
  // The buffer holds a curve of this order, these points (x, y, z) and weights, these knots.
  void curve(int order, int n, const double (*p)[3], const double* w, const double* knots) {
    ASSERT_EQ(1, nc_alloc_nurbs());
    g_nurbs.order = order, g_nurbs.point_count = n, g_nurbs.knot_count = n + order;
    for (int i = 0; i < n; i++) {
      g_nurbs.ctrl_x[i] = p[i][0], g_nurbs.ctrl_y[i] = p[i][1], g_nurbs.ctrl_z[i] = p[i][2];
      g_nurbs.weight[i] = w[i];
    }
    memcpy(g_nurbs.knots, knots, sizeof(double) * (n + order));
    g_nc_move.kind = NC_NURBS;
  }
  // The rational quadratic quarter circle of radius 1 about the origin at height z.
  void quarter_circle(double z) {
    const double p[3][3] = {{1, 0, z}, {1, 1, z}, {0, 1, z}};
    const double w[3] = {1, std::sqrt(0.5), 1}, t[6] = {0, 0, 0, 1, 1, 1};
    curve(3, 3, p, w, t);
  }
  // Its point at parameter u, written out from the basis (1-u)^2, 2u(1-u), u^2.
  static void circle_at(double u, double* x, double* y) {
    double b0 = (1 - u) * (1 - u), b1 = 2 * u * (1 - u) * std::sqrt(0.5), b2 = u * u;
    double s = b0 + b1 + b2;
    *x = (b0 + b1) / s, *y = (b1 + b2) / s;
  }
  // Its length as the runs measure a span: ten chords.
  static double circle_ten_chords() {
    double L = 0, x0, y0, x1, y1;
    circle_at(0, &x0, &y0);
    for (int s = 1; s <= 10; s++) {
      circle_at(s / 10.0, &x1, &y1);
      L += std::hypot(x1 - x0, y1 - y0);
      x0 = x1, y0 = y1;
    }
    return L;
  }
};

TEST_F(NurbsPath, AQuarterCircleIsCutByTheMovePitchOnTheCircle) {
  quarter_circle(4.0);
  g_nc_modal.work_offset[0] = 2, g_nc_modal.work_offset[1] = 3, g_nc_modal.work_offset[2] = 1;
  g_active_tool.shift = 0.5f;
  struct { double pitch; } cases[] = {{0.1}, {0.3}, {1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pitch);
    g_work.move_pitch = c.pitch;
    int pieces = (int)std::floor(circle_ten_chords() / c.pitch) + 1;
    ViewPath p = path();
    EXPECT_EQ(VIEW_PATH_NURBS, view_block_path(&g_nc_move, &p));
    ASSERT_EQ(pieces + 1, p.count);
    for (int i = 0; i < p.count; i++) {
      double x, y;
      circle_at((double)i / pieces, &x, &y);
      // The grid's frame: plus the work offset, less the work origin and the tip shift.
      EXPECT_NEAR(x + 2 - g_work.origin_x, p.points[i][0], 1e-12) << i;
      EXPECT_NEAR(y + 3 - g_work.origin_y, p.points[i][1], 1e-12) << i;
      EXPECT_NEAR(4.0 + 1 - 0.5, p.points[i][2], 1e-12) << i;
    }
  }
  view_set_run_paths(0, 1);  // the command-point path keeps the tip shift
  ViewPath p = path();
  view_block_path(&g_nc_move, &p);
  EXPECT_NEAR(5.0, p.points[p.count - 1][2], 1e-12);
}

TEST_F(NurbsPath, EmptySpansDrawNothing) {
  // Order 2 (straight pieces) with a doubled inner knot: spans (0,0)-(3,0) and (3,0)-(3,4), the
  // empty span between them adds no point.
  const double p[4][3] = {{0, 0, 0}, {3, 0, 0}, {3, 0, 0}, {3, 4, 0}};
  const double w[4] = {1, 1, 1, 1}, t[6] = {0, 0, 1, 1, 2, 2};
  curve(2, 4, p, w, t);
  g_work.move_pitch = 0.7;  // 3 / 0.7 gives 5 pieces, 4 / 0.7 gives 6
  ViewPath v = path();
  EXPECT_EQ(VIEW_PATH_NURBS, view_block_path(&g_nc_move, &v));
  ASSERT_EQ(1 + 5 + 6, v.count);
  for (int i = 0; i < v.count; i++) {
    double x = i <= 5 ? 3.0 * i / 5 : 3.0, y = i <= 5 ? 0.0 : 4.0 * (i - 5) / 6;
    EXPECT_NEAR(x, v.points[i][0] + g_work.origin_x, 1e-12) << i;
    EXPECT_NEAR(y, v.points[i][1] + g_work.origin_y, 1e-12) << i;
  }
  // A curve whose every span is empty draws nothing at all.
  const double flat[4] = {0, 0, 0, 0};
  memcpy(g_nurbs.knots, flat, sizeof flat);
  g_nurbs.order = 2, g_nurbs.point_count = 2;
  v = path();
  EXPECT_EQ(VIEW_PATH_NONE, view_block_path(&g_nc_move, &v));
  EXPECT_EQ(0, v.count);
}

TEST_F(NurbsPath, AFinePitchIsCappedByPixelsAndTheCurveAlwaysEnds) {
  quarter_circle(0.0);
  g_work.move_pitch = 1e-5;  // 157,000 pieces by the pitch
  ViewPath p = path();
  view_block_path(&g_nc_move, &p);
  double L = circle_ten_chords();
  EXPECT_LE(p.count - 1, (int)std::ceil(2 * L * g_view.scale));
  EXPECT_GE(p.count - 1, (int)std::ceil(2 * L * g_view.scale) - 1);
  // A path with room for ten points still runs from the first point to the last.
  double few[10][3];
  ViewPath small = {VIEW_PATH_NONE, 0, few, 10};
  EXPECT_EQ(VIEW_PATH_NURBS, view_block_path(&g_nc_move, &small));
  ASSERT_GE(small.count, 2);
  ASSERT_LE(small.count, 10);
  EXPECT_NEAR(1.0, few[0][0] + g_work.origin_x, 1e-12);
  EXPECT_NEAR(0.0, few[small.count - 1][0] + g_work.origin_x, 1e-12);
  EXPECT_NEAR(1.0, few[small.count - 1][1] + g_work.origin_y, 1e-12);
  // Without a curve in the buffer nothing is drawn.
  nc_free_nurbs();
  p = path();
  EXPECT_EQ(VIEW_PATH_NONE, view_block_path(&g_nc_move, &p));
}

}  // namespace
