// NURBS curves: the group syntax, points, basis values and span lengths against scipy B-splines
// over the weighted control points (nurbs_reference.py), the subdivision, the transform and the
// refusal of bad groups.
#include <gtest/gtest.h>

#include <cmath>

#include "definitions/tools.h"
#include "nc/nurbs.h"
#include "nc_support.h"

namespace {

const char kBase[] = "PRODUCT NORMAL\nUNIT 1/1000\nDECIMAL POINT=NORMAL\n";

bool use_controller(const std::string& extra) {
  std::string path = scratch_dir() + "nurbs.CTL";
  write_file(path, std::string(kBase) + extra);
  return load_nc_controller(path);
}

// Order 4, 7 control points with weights, knots 0 0 0 0 1 2 2 3 3 3 3 (span 5 is empty).
const char kCurve[] =
    "G90 G17 G01 X0 Y0 Z0 F100\n"
    "G06.2 P4 K0 X0 Y0 Z0 R1 F500\n"
    "K0 X10 Y0 Z1 R2\n"
    "K0 X20 Y10 Z2 R0.5\n"
    "K0 X30 Y10 Z0 R1\n"
    "K1 X40 Y0 Z-1 R3\n"
    "K2 X50 Y5 Z0 R1\n"
    "K2 X60 Y0 Z0 R1\n"
    "K3\nK3\nK3\nK3\n"
    "X70\n";

struct CurvePoint {
  int span;
  double u, x, y, z;
};

TEST(NcNurbs, GroupIsOneCurveMatchingScipy) {
  ASSERT_TRUE(use_controller(""));
  TraceResult r = trace_text(kCurve);
  ASSERT_EQ("END", r.last) << r.text;
  ASSERT_EQ(2u, r.moves.size()) << r.text;  // (the first block does not move)
  EXPECT_EQ("NURBS", r.moves[0].kind);
  EXPECT_DOUBLE_EQ(60, r.moves[0].end[0]);  // the move ends at the last control point
  EXPECT_DOUBLE_EQ(500, r.moves[0].feed);   // the curve's own feed ...
  EXPECT_EQ("LINE", r.moves[1].kind);       // ... and after it the modal motion and feed
  EXPECT_DOUBLE_EQ(100, r.moves[1].feed);
  EXPECT_DOUBLE_EQ(70, r.moves[1].end[0]);
  // The runs set the kind of a stepped curve to 0 at its block end: the next block still goes on
  // in the motion before the curve, not as a rapid.
  g_nurbs.kind_pending = 1, g_nurbs.kind_before = NC_LINEAR;
  g_nc_move.kind = NC_RAPID;
  nc_interpret_block("X80\n");
  EXPECT_EQ(NC_LINEAR, g_nc_move.kind);
  const NurbsCurve* c = &g_nurbs;
  ASSERT_EQ(4, c->order);
  ASSERT_EQ(7, c->point_count);
  ASSERT_EQ(11, c->knot_count);
  EXPECT_DOUBLE_EQ(3, c->weight[4]);
  // scipy.interpolate.BSpline over (w x, w y, w z, w), divided by the weight sum.
  const CurvePoint points[] = {
      {3, 0.0, 0, 0, 0},
      {3, 0.25, 7.42627345844504, 0.294906166219839, 0.734584450402145},
      {4, 1.0, 17.5, 5, 1},
      {4, 1.5, 29.3939393939394, 7.57575757575758, 0.121212121212121},
      {6, 2.0, 37.5, 2.5, -0.75},
      {6, 2.75, 49.6987951807229, 1.68674698795181, -0.343373493975904},
      {6, 3.0, 60, 0, 0},
  };
  for (const CurvePoint& p : points) {
    SCOPED_TRACE(p.u);
    double out[3];
    EXPECT_EQ(1, nc_nurbs_point(p.span, p.u, out));
    EXPECT_NEAR(p.x, out[0], 1e-12);
    EXPECT_NEAR(p.y, out[1], 1e-12);
    EXPECT_NEAR(p.z, out[2], 1e-12);
  }
  double basis[4];
  nc_nurbs_basis(4, c->knots, 4, 1.5, basis);
  const double expected[4] = {0.03125, 0.25, 0.65625, 0.0625};  // BSpline.design_matrix
  for (int i = 0; i < 4; i++) EXPECT_NEAR(expected[i], basis[i], 1e-15);
  EXPECT_NEAR(18.6886365961226, nc_nurbs_span_length(3), 1e-11);
  EXPECT_NEAR(22.2101793102525, nc_nurbs_span_length(4), 1e-11);
  EXPECT_EQ(0, nc_nurbs_span_length(5));  // repeated knot: empty span
  EXPECT_EQ(0, nc_nurbs_span_used(5));
  EXPECT_NEAR(23.097643305737, nc_nurbs_span_length(6), 1e-11);
  EXPECT_NEAR(63.9964592121122, nc_nurbs_total_length(), 1e-11);
  // Subdivision at the move pitch: integer part of length / pitch, plus one.
  EXPECT_EQ(19, nc_nurbs_span_pieces(3, 1.0));
  EXPECT_EQ(1, nc_nurbs_span_pieces(3, 100.0));
  EXPECT_EQ(1, nc_nurbs_span_pieces(3, 0.0));  // no pitch: one piece, no division by zero
  EXPECT_EQ(2.0, nc_nurbs_piece_parameter(4, 19, 19));
  EXPECT_DOUBLE_EQ(1.5, nc_nurbs_piece_parameter(4, 1, 2));
  nc_free_nurbs();
  EXPECT_EQ(0, g_nurbs.allocated);
}

TEST(NcNurbs, GroupSyntax) {
  ASSERT_TRUE(use_controller(""));
  // Without P the order is 4; a point without Z keeps the Z before it; the first point takes
  // missing axes from the position before the curve; G132 reads its knots from Q.
  TraceResult r = trace_text(
      "G90 G01 X1 Y2 Z3 F100\nG132 Q0 X5 R1\nQ0 Y4\nQ0 X8 Z9\nQ0 X9\nQ1\nQ1\nQ1\nQ1\n");
  ASSERT_EQ("END", r.last) << r.text;
  const NurbsCurve* c = &g_nurbs;
  ASSERT_EQ(4, c->point_count);
  EXPECT_EQ(4, c->order);
  EXPECT_EQ(8, c->knot_count);
  EXPECT_DOUBLE_EQ(5, c->ctrl_x[0]);
  EXPECT_DOUBLE_EQ(2, c->ctrl_y[0]);
  EXPECT_DOUBLE_EQ(3, c->ctrl_z[0]);
  EXPECT_DOUBLE_EQ(4, c->ctrl_y[1]);
  EXPECT_DOUBLE_EQ(3, c->ctrl_z[1]);
  EXPECT_DOUBLE_EQ(9, c->ctrl_z[2]);
  EXPECT_DOUBLE_EQ(1, c->knots[7]);
  // G91: each control point relative to the one before.
  r = trace_text("G91 G01 X1 Y1 Z0 F100\nG06.2 P2 K0 X1 Y0\nK1 X1 Y0\nK2\nK2\n");
  ASSERT_EQ("END", r.last) << r.text;
  EXPECT_DOUBLE_EQ(2, c->ctrl_x[0]);
  EXPECT_DOUBLE_EQ(3, c->ctrl_x[1]);
  // Weights and knots are length words: without a decimal point they are divided by UNIT.
  ASSERT_TRUE(use_controller("DECIMAL POINT=NO\n"));
  r = trace_text("G01 X0 Y0 F100\nG06.2 P2 K0 X1. R1\nK1. X2. R1.0\nK2.\nK2.\n");
  ASSERT_EQ("END", r.last) << r.text;
  EXPECT_DOUBLE_EQ(0.001, c->weight[0]);
  EXPECT_DOUBLE_EQ(1.0, c->weight[1]);
  nc_free_nurbs();
}

TEST(NcNurbs, MirrorAndRotationTurnTheControlPoints) {
  ASSERT_TRUE(use_controller(""));
  g_nc_modal.rotation_mode = ROTATION_OFF;
  g_nc_modal.mirror_on = 1;
  g_nc_modal.mirror_axis[0] = 1, g_nc_modal.mirror_axis[1] = 0, g_nc_modal.mirror_axis[2] = 0;
  g_nc_modal.mirror_centre[0] = 10;
  double p[3] = {4, 2, 1};
  nc_transform_path_point(p);
  EXPECT_DOUBLE_EQ(16, p[0]);
  EXPECT_DOUBLE_EQ(2, p[1]);
  // The drawn point: the curve point mirrored, with the length offset, the tip shift and the work
  // offset. Order 2 from (4,0,0) to (8,0,0): at u = 0.5 the point (6,0,0).
  g_nurbs.kind_before = NC_LINEAR;
  ASSERT_EQ(1, nc_alloc_nurbs());
  g_nurbs.order = 2, g_nurbs.point_count = 2, g_nurbs.knot_count = 4;
  const double knots[4] = {0, 0, 1, 1};
  memcpy(g_nurbs.knots, knots, sizeof knots);
  g_nurbs.ctrl_x[0] = 4, g_nurbs.ctrl_x[1] = 8;
  g_nurbs.ctrl_y[0] = g_nurbs.ctrl_y[1] = g_nurbs.ctrl_z[0] = g_nurbs.ctrl_z[1] = 0;
  g_nurbs.weight[0] = g_nurbs.weight[1] = 1;
  g_nc_modal.length_sign = 1, g_nc_modal.h_value = 2;
  g_nc_modal.work_offset[0] = 100, g_nc_modal.work_offset[1] = 0, g_nc_modal.work_offset[2] = 0;
  g_active_tool.shift = 0.5f;
  double q[3];
  EXPECT_EQ(1, nc_nurbs_drawing_point(1, 0.5, 1, q));
  EXPECT_DOUBLE_EQ(114, q[0]);  // 2*10 - 6, plus 100
  EXPECT_DOUBLE_EQ(1.5, q[2]);  // + h 2, - shift 0.5
  EXPECT_EQ(1, nc_nurbs_drawing_point(1, 0.5, 0, q));
  EXPECT_DOUBLE_EQ(2, q[2]);    // the command-point path keeps the shift out
  g_active_tool.shift = 0;
  g_nc_modal.length_sign = 0, g_nc_modal.h_value = 0;
  memset(g_nc_modal.work_offset, 0, sizeof g_nc_modal.work_offset);
  nc_free_nurbs();
  g_nc_modal.mirror_on = 0;
}

// A weight of 0 between weights of 1 is a valid curve: order 3 over (0,0), (10,10), (20,0) with
// knots 0 0 0 1 1 1 and weights 1 0 1 is ((1-u)^2 P0 + u^2 P2) / ((1-u)^2 + u^2), a straight
// line from P0 to P2 that the middle point does not pull.
TEST(NcNurbs, AZeroWeightBetweenWeightedPointsIsEvaluated) {
  ASSERT_TRUE(use_controller(""));
  TraceResult r = trace_text(
      "G90 G17 G01 X0 Y0 F100\n"
      "G06.2 P3 K0. X0. Y0. R1.\n"
      "K0. X10. Y10. R0.\n"
      "K0. X20. Y0. R1.\n"
      "K1.\nK1.\nK1.\n");
  EXPECT_EQ(0, r.code) << r.text;
  ASSERT_EQ(3, g_nurbs.point_count);
  for (double u : {0.0, 0.1, 0.25, 0.5, 0.8, 1.0}) {
    SCOPED_TRACE(u);
    double a = (1 - u) * (1 - u), b = u * u;
    double out[3];
    ASSERT_EQ(1, nc_nurbs_point(2, u, out));
    EXPECT_NEAR(20 * b / (a + b), out[0], 1e-12);
    EXPECT_NEAR(0, out[1], 1e-12);
  }
  EXPECT_NEAR(20, nc_nurbs_total_length(), 1e-9);
  nc_free_nurbs();
}

// Bad groups are an NC error, never a write past the buffer or a NaN point.
TEST(NcNurbs, BadGroupsAreNcErrors) {
  ASSERT_TRUE(use_controller(""));
  std::string too_many = "G01 X0 Y0 F100\nG06.2 P2 K0 X0\n";
  for (int i = 1; i <= 1005; i++) too_many += "K" + std::to_string(i) + " X" + std::to_string(i) + "\n";
  std::string order_too_high = "G01 X0 F100\nG06.2 P17 K0 X0\n";
  for (int i = 1; i < 17; i++) order_too_high += "K0 X" + std::to_string(i) + "\n";
  for (int i = 0; i < 17; i++) order_too_high += "K1\n";
  const char* cases[] = {
      "G01 X0 F100\nG06.2 P4 K0 X0\nK0 X1\nK0 X2\nK0 X3\nK1\nK0.5\nK1\nK1\n",  // decreasing
      "G01 X0 F100\nG06.2 P2 K0 X0 R0\nK1 X1\nK2\nK2\n",          // nothing weighs at u = 1
      "G01 X0 F100\nG06.2 P3 K0 X0 R1\nK0 X1 R-1\nK0 X2\nK1\nK1\nK1\n",       // negative weight
      "G01 X0 F100\nG06.2 P2 K0 X0 R0\nK0 X1 R0\nK1\nK1\n",              // no weight on the span
      "G01 X0 F100\nG06.2 P1 K0 X0\nK1 X1\nK2\n",                              // order 1
      "G01 X0 F100\nG06.2 P4 K0 X0\nK0 X1\nK1\nK1\nK1\nK1\n",                  // fewer points
      "G01 X0 F100\nG06.2 P2147483647 K0 X0\nK1 X1\nK2\nK2\n",             // huge order
      too_many.c_str(), order_too_high.c_str(),
  };
  for (const char* program : cases) {
    SCOPED_TRACE(std::string(program).substr(0, 60));
    TraceResult r = trace_text(program);
    EXPECT_EQ(NC_ERROR_NURBS, r.code) << r.text.substr(0, 400);
    EXPECT_EQ(0, g_nurbs.point_count);
  }
  // The refusal names the group's first block (line 2), not the line where its reading ended.
  trace_text("G01 X0 F100\nG06.2 P4 K0 X0\nK0 X1\nK0 X2\nK0 X3\nK1\nK0.5\nK1\nK1\n");
  EXPECT_EQ(2, g_nurbs.group_line);
  // A group cut short by the end of the program is used as far as it was read: the missing
  // knots repeat the last one, so the spans after it are empty.
  TraceResult r = trace_text("G01 X0 F100\nG06.2 P2 K0 X0\nK1 X10\nK2 X20\n");
  EXPECT_EQ(0, r.code) << r.text;
  EXPECT_EQ(3, g_nurbs.point_count);
  double length = nc_nurbs_total_length();
  EXPECT_TRUE(std::isfinite(length));
  EXPECT_NEAR(10, length, 1e-12);
  nc_free_nurbs();
}

}  // namespace
