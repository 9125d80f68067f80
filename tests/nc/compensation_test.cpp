// Cutter radius compensation: the contour solvers, offset paths of closed contours against
// polygon offsets computed by shapely (offset_reference.py), corner moves by hand, start-up and
// cancel, the alarm report and the refusals of bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "nc/compensation.h"
#include "nc/report_display.h"
#include "shell/log.h"
#include "shell/message_file.h"
#include "shell/os.h"
#include "nc_support.h"
#include "support/log_capture.h"

namespace {

const char kBase[] = "PRODUCT NORMAL\nUNIT 1/1000\nDECIMAL POINT=NORMAL\nD1=5.0\n";

// Without and with look-ahead: the same offset path, handed out in another order of calls.
const char* const kSteppers[] = {"", "PRE READ 10\n"};

bool use_controller(const std::string& extra) {
  std::string path = scratch_dir() + "comp.CTL";
  write_file(path, std::string(kBase) + extra);
  return load_nc_controller(path);
}

struct P2 {
  double x, y;
};

NcContourElement line(double x0, double y0, double x1, double y1) {
  NcContourElement e{};
  e.kind = NC_LINEAR;
  e.start[0] = x0, e.start[1] = y0, e.end[0] = x1, e.end[1] = y1;
  return e;
}

NcContourElement arc(int kind, double x0, double y0, double x1, double y1, double cx, double cy) {
  NcContourElement e = line(x0, y0, x1, y1);
  e.kind = kind;
  e.centre[0] = cx, e.centre[1] = cy;
  e.radius = std::hypot(x0 - cx, y0 - cy);
  return e;
}

TEST(NcContourSolvers, LineLine) {
  NcIntersection r;
  NcContourElement a = line(0, 0, 10, 0), b = line(5, -5, 5, 5);
  a.start[2] = 0, a.end[2] = 10;
  nc_solve_contour_intersection(&a, &b, 0, 1, &r);
  EXPECT_EQ(1, r.count);
  EXPECT_EQ(0, r.error);
  EXPECT_DOUBLE_EQ(0.5, r.t1[0]);
  EXPECT_DOUBLE_EQ(0.5, r.t2[0]);
  EXPECT_DOUBLE_EQ(5, r.p1[0][2]);  // third coordinate along element 1
  EXPECT_DOUBLE_EQ(0, r.p2[0][2]);
  NcContourElement parallel = line(0, 1, 10, 1);
  nc_solve_contour_intersection(&a, &parallel, 0, 1, &r);
  EXPECT_EQ(NC_SOLVE_DEGENERATE, r.error);
  NcContourElement beyond = line(20, -5, 20, 5);  // crosses beyond the end of a
  nc_solve_contour_intersection(&a, &beyond, 0, 1, &r);
  EXPECT_EQ(1, r.count);
  EXPECT_EQ(NC_SOLVE_OUTSIDE, r.error);
  NcContourElement dot = line(3, 3, 3, 3);  // no direction
  nc_solve_contour_intersection(&dot, &b, 0, 1, &r);
  EXPECT_EQ(NC_SOLVE_DEGENERATE, r.error);
}

TEST(NcContourSolvers, LineCircle) {
  NcIntersection r;
  // Quarter arc counter-clockwise from (10,0) to (0,10) around the origin.
  NcContourElement q = arc(NC_ARC_CCW, 10, 0, 0, 10, 0, 0);
  NcContourElement l = line(0, 0, 10, 10);
  nc_solve_contour_intersection(&l, &q, 0, 1, &r);
  ASSERT_EQ(1, r.count);
  EXPECT_EQ(0, r.error);
  EXPECT_NEAR(10 / std::sqrt(2.0), r.p1[0][0], 1e-12);
  EXPECT_NEAR(1 / std::sqrt(2.0), r.t1[0], 1e-12);
  EXPECT_NEAR(0.5, r.t2[0], 1e-12);
  // Arc first: the results go back to their own elements.
  nc_solve_contour_intersection(&q, &l, 0, 1, &r);
  ASSERT_EQ(1, r.count);
  EXPECT_NEAR(0.5, r.t1[0], 1e-12);
  EXPECT_NEAR(1 / std::sqrt(2.0), r.t2[0], 1e-12);
  // Tangent: the two equal candidates count as one.
  NcContourElement full = arc(NC_ARC_CCW, 10, 0, 10, 0, 0, 0);
  NcContourElement tangent = line(10, -5, 10, 5);
  nc_solve_contour_intersection(&tangent, &full, 0, 1, &r);
  EXPECT_EQ(1, r.count);
  EXPECT_EQ(0, r.error);
  // Passing at a distance greater than the radius: nothing, and no error.
  NcContourElement far = line(20, -5, 20, 5);
  nc_solve_contour_intersection(&far, &q, 0, 1, &r);
  EXPECT_EQ(0, r.count);
  EXPECT_EQ(0, r.error);
  // On the arc's start direction the angle is a full turn: rejected unless a full circle.
  NcContourElement through_start = line(5, 0, 15, 0);
  nc_solve_contour_intersection(&through_start, &q, 0, 1, &r);
  EXPECT_EQ(0, r.count);
  EXPECT_EQ(NC_SOLVE_OUTSIDE, r.error);
  nc_solve_contour_intersection(&through_start, &full, 0, 1, &r);
  EXPECT_EQ(1, r.count);
  EXPECT_DOUBLE_EQ(1.0, r.t2[0]);
  // A rapid (kind 0) is a line too.
  l.kind = NC_RAPID;
  nc_solve_contour_intersection(&l, &q, 0, 1, &r);
  EXPECT_EQ(1, r.count);
}

TEST(NcContourSolvers, CircleCircle) {
  NcIntersection r;
  NcContourElement a = arc(NC_ARC_CCW, 10, 0, -10, 0, 0, 0);     // upper half, radius 10
  NcContourElement b = arc(NC_ARC_CCW, 20, 0, 0, 0, 10, 0);      // upper half around (10,0)
  nc_solve_contour_intersection(&a, &b, 0, 1, &r);
  ASSERT_EQ(1, r.count);
  EXPECT_EQ(0, r.error);
  EXPECT_NEAR(5, r.p1[0][0], 1e-12);
  EXPECT_NEAR(std::sqrt(75.0), r.p1[0][1], 1e-12);
  EXPECT_NEAR(1.0 / 3, r.t1[0], 1e-12);
  EXPECT_NEAR(2.0 / 3, r.t2[0], 1e-12);
  NcContourElement concentric = arc(NC_ARC_CCW, 5, 0, -5, 0, 0, 0);
  nc_solve_contour_intersection(&a, &concentric, 0, 1, &r);
  EXPECT_EQ(NC_SOLVE_DEGENERATE, r.error);
  NcContourElement inside = arc(NC_ARC_CCW, 3, 0, 1, 0, 2, 0);  // inside a, not touching
  nc_solve_contour_intersection(&a, &inside, 0, 1, &r);
  EXPECT_EQ(0, r.count);
  EXPECT_EQ(0, r.error);
  NcContourElement apart = arc(NC_ARC_CCW, 35, 0, 25, 0, 30, 0);
  nc_solve_contour_intersection(&a, &apart, 0, 1, &r);
  EXPECT_EQ(NC_SOLVE_DEGENERATE, r.error);
}

std::vector<P2> plane_points(const TraceResult& r) {
  std::vector<P2> out;
  for (const TracedMove& m : r.moves) out.push_back({m.end[0], m.end[1]});
  return out;
}

double segment_distance(P2 p, P2 a, P2 b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

double polygon_distance(P2 p, const std::vector<P2>& poly) {
  double best = 1e300;
  for (size_t i = 0; i < poly.size(); i++)
    best = std::min(best, segment_distance(p, poly[i], poly[(i + 1) % poly.size()]));
  return best;
}

bool has_point(const std::vector<P2>& points, P2 q, double tol) {
  for (P2 p : points)
    if (std::fabs(p.x - q.x) < tol && std::fabs(p.y - q.y) < tol) return true;
  return false;
}

struct ContourCase {
  const char* name;
  const char* program;  // start-up block first, cancel block last
  std::vector<P2> offset;  // shapely mitre offset (offset_reference.py)
};

// The offset path between the start-up and the cancel move runs on the polygon offset and passes
// through each of its vertices: inside corners are the trimmed intersections, outside corners up
// to 90 degrees the mitre points (with the tangent points on the offset edges beside them).
TEST(NcCompensation, ClosedContoursFollowThePolygonOffset) {
  const ContourCase cases[] = {
      {"rectangle inside",
       "G90 G17 G00 X20 Y10\nG41 G01 X20 Y0 D1 F100\nX40\nY30\nX0\nY0\nX20\nG40 X20 Y10\n",
       {{5, 5}, {5, 25}, {35, 25}, {35, 5}}},
      {"rectangle outside",
       "G90 G17 G00 X20 Y-10\nG41 G01 X20 Y0 D1 F100\nX0\nY30\nX40\nY0\nX20\nG40 X20 Y-10\n",
       {{-5, -5}, {-5, 35}, {45, 35}, {45, -5}}},
      {"pentagon inside",
       "G90 G17 G00 X20 Y10\nG41 G01 X20 Y0 D1 F100\nX40\nY20\nX20 Y35\nX0 Y20\nY0\nX20\n"
       "G40 X20 Y10\n",
       {{5, 5}, {5, 17.5}, {20, 28.75}, {35, 17.5}, {35, 5}}},
      {"pentagon outside",
       "G90 G17 G00 X20 Y-10\nG41 G01 X20 Y0 D1 F100\nX0\nY20\nX20 Y35\nX40 Y20\nY0\nX20\n"
       "G40 X20 Y-10\n",
       {{-5, -5}, {-5, 22.5}, {20, 41.25}, {45, 22.5}, {45, -5}}},
  };
  for (const char* lookahead : kSteppers)
  for (const ContourCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + lookahead);
    ASSERT_TRUE(use_controller(lookahead));
    TraceResult r = trace_text(c.program);
    ASSERT_EQ("END", r.last) << r.text;
    std::vector<P2> pts = plane_points(r);
    ASSERT_GE(pts.size(), 4u) << r.text;
    for (size_t i = 1; i + 1 < pts.size(); i++)
      EXPECT_LT(polygon_distance(pts[i], c.offset), 1e-6) << "point " << i << "\n" << r.text;
    for (P2 v : c.offset) EXPECT_TRUE(has_point(pts, v, 1e-6)) << v.x << "," << v.y << "\n" << r.text;
    // The cancel move ends on the programmed point.
    EXPECT_NEAR(20, pts.back().x, 1e-9);
  }
}

// Arcs meeting lines: the straight edges are trimmed on the offset arc (radius 18.03 - 5 around
// (20,15)); shapely gives the corners at x = 28.349974 (to its arc approximation).
TEST(NcCompensation, ArcMeetingLinesIsTrimmedOnTheOffsetArc) {
  for (const char* lookahead : kSteppers) {
  SCOPED_TRACE(lookahead);
  ASSERT_TRUE(use_controller(lookahead));
  TraceResult r = trace_text(
      "G90 G17 G00 X15 Y10\nG41 G01 X15 Y0 D1 F100\nX30\nG03 X30 Y30 I-10 J15\nG01 X0\nY0\n"
      "X15\nG40 X15 Y10\n");
  ASSERT_EQ("END", r.last) << r.text;
  std::vector<P2> pts = plane_points(r);
  double x = 20 + std::sqrt(std::pow(std::sqrt(325.0) - 5, 2) - 100);
  EXPECT_NEAR(28.349974, x, 5e-5);  // shapely's arc is a polygon of chords
  const P2 expected[] = {{15, 10}, {15, 5}, {x, 5}, {x, 25}, {5, 25}, {5, 5}, {15, 5}, {15, 10}};
  ASSERT_EQ(8u, pts.size()) << r.text;
  for (size_t i = 0; i < pts.size(); i++) {
    EXPECT_NEAR(expected[i].x, pts[i].x, 1e-6) << i << "\n" << r.text;
    EXPECT_NEAR(expected[i].y, pts[i].y, 1e-6) << i << "\n" << r.text;
  }
  const TracedMove& a = r.moves[3];
  EXPECT_EQ("CCW", a.kind);
  EXPECT_NEAR(20, a.centre[0], 1e-9);
  EXPECT_NEAR(15, a.centre[1], 1e-9);
  }
}

// Turns above 90 degrees insert two points at the radius along each tangent, where a mitre
// offset (shapely) would give one far point: worked by hand. G39 gives one arc instead.
TEST(NcCompensation, OutsideCornersByTheirTurn) {
  for (const char* lookahead : kSteppers) {
  SCOPED_TRACE(lookahead);
  ASSERT_TRUE(use_controller(lookahead));
  double s = 5 / std::sqrt(2.0);
  TraceResult r = trace_text("G90 G17 G00 X-10 Y0\nG41 G01 X0 Y0 D1 F100\nX20\nX10 Y-10\nG40 X10 Y-20\n");
  ASSERT_EQ("END", r.last) << r.text;
  std::vector<P2> pts = plane_points(r);
  const P2 expected[] = {{-10, 0}, {0, 5}, {20, 5}, {25, 5}, {20 + s + s, 0}, {20 + s, -s}, {10 + s, -10 - s},
                         {10, -20}};
  ASSERT_EQ(8u, pts.size()) << r.text;
  for (size_t i = 0; i < pts.size(); i++) {
    EXPECT_NEAR(expected[i].x, pts[i].x, 1e-6) << i << "\n" << r.text;
    EXPECT_NEAR(expected[i].y, pts[i].y, 1e-6) << i << "\n" << r.text;
  }
  r = trace_text("G90 G17 G00 X-10 Y0\nG41 G01 X0 Y0 D1 F100\nX20\nG39\nY-20\nG40 X30 Y-20\n");
  ASSERT_EQ("END", r.last) << r.text;
  ASSERT_GE(r.moves.size(), 4u);
  const TracedMove& corner = r.moves[3];
  EXPECT_EQ("CW", corner.kind) << r.text;
  EXPECT_NEAR(25, corner.end[0], 1e-9);
  EXPECT_NEAR(0, corner.end[1], 1e-9);
  EXPECT_NEAR(20, corner.centre[0], 1e-9);
  EXPECT_NEAR(0, corner.centre[1], 1e-9);
  EXPECT_NEAR(1.5707963267948966, corner.sweep, 1e-6);  // printed with six decimals
  // Two G39 corners in a row: each arc turns around its own corner point.
  r = trace_text("G90 G17 G00 X-10 Y0\nG41 G01 X0 Y0 D1 F100\nX20\nG39\nY-20\nG39\nX0\nG40 X0 Y-30\n");
  ASSERT_EQ("END", r.last) << r.text;
  std::vector<const TracedMove*> arcs;
  for (const TracedMove& m : r.moves)
    if (m.kind == "CW") arcs.push_back(&m);
  ASSERT_EQ(2u, arcs.size()) << r.text;
  EXPECT_NEAR(20, arcs[0]->centre[0], 1e-9);
  EXPECT_NEAR(0, arcs[0]->centre[1], 1e-9);
  EXPECT_NEAR(20, arcs[1]->centre[0], 1e-9) << r.text;
  EXPECT_NEAR(-20, arcs[1]->centre[1], 1e-9);
  EXPECT_NEAR(20, arcs[1]->end[0], 1e-9);
  EXPECT_NEAR(-25, arcs[1]->end[1], 1e-9);
  }
}

TEST(NcCompensation, ToolAxisMovesComeBetweenTheirElements) {
  for (const char* lookahead : kSteppers) {
  SCOPED_TRACE(lookahead);
  ASSERT_TRUE(use_controller(lookahead));
  TraceResult r = trace_text("G90 G17 G00 X0 Y-10\nG41 G01 X10 Y0 D1 F100\nX20\nZ-5\nY10\nG40 X30 Y10\n");
  ASSERT_EQ("END", r.last) << r.text;
  ASSERT_EQ(6u, r.moves.size()) << r.text;
  EXPECT_NEAR(10, r.moves[1].end[0], 1e-6);  // start-up to the offset start of X20
  EXPECT_NEAR(15, r.moves[2].end[0], 1e-6);  // X20 trimmed at the inside corner
  EXPECT_NEAR(5, r.moves[2].end[1], 1e-6);
  EXPECT_NEAR(0, r.moves[2].end[2], 1e-9);
  EXPECT_NEAR(-5, r.moves[3].end[2], 1e-9);  // then the Z move in place
  EXPECT_NEAR(15, r.moves[3].end[0], 1e-6);
  EXPECT_NEAR(10, r.moves[4].end[1], 1e-6);  // then Y10
  EXPECT_NEAR(-5, r.moves[4].end[2], 1e-9);
  }
}

TEST(NcCompensation, DZeroLeavesThePathAlone) {
  ASSERT_TRUE(use_controller("D2=0\n"));
  TraceResult r = trace_text("G90 G17 G00 X0 Y-10\nG41 G01 X0 Y0 D2 F100\nX20\nY10\nG40 X0 Y20\n");
  ASSERT_EQ("END", r.last) << r.text;
  const P2 expected[] = {{0, -10}, {0, 0}, {20, 0}, {20, 10}, {0, 20}};
  ASSERT_EQ(5u, r.moves.size()) << r.text;
  for (int i = 0; i < 5; i++) {
    EXPECT_DOUBLE_EQ(expected[i].x, r.moves[i].end[0]);
    EXPECT_DOUBLE_EQ(expected[i].y, r.moves[i].end[1]);
  }
}

TEST(NcCompensation, ProgramEndingWithCompensationOnKeepsItsLastElement) {
  for (const char* lookahead : kSteppers) {
  SCOPED_TRACE(lookahead);
  ASSERT_TRUE(use_controller(lookahead));
  TraceResult r = trace_text("G90 G17 G00 X0 Y-10\nG41 G01 X0 Y0 D1 F100\nX20\nY10\n");
  ASSERT_EQ("END", r.last) << r.text;
  ASSERT_FALSE(r.moves.empty());
  EXPECT_NEAR(15, r.moves.back().end[0], 1e-6) << r.text;  // the Y10 element, offset
  EXPECT_NEAR(10, r.moves.back().end[1], 1e-6);
  ASSERT_TRUE(use_controller(std::string("EOR = %\n") + lookahead));
  r = trace_text("%\nG90 G17 G00 X0 Y-10\nG41 G01 X0 Y0 D1 F100\nX20\nY10\n%\n");
  ASSERT_EQ("END", r.last) << r.text;
  EXPECT_NEAR(10, r.moves.back().end[1], 1e-6) << r.text;
  // M30 on its own block, and on the block of the last element.
  ASSERT_TRUE(use_controller(lookahead));
  for (const char* end : {"Y10\nM30\nX99\n", "Y10 M30\nX99\n"}) {
    r = trace_text(std::string("G90 G17 G00 X0 Y-10\nG41 G01 X0 Y0 D1 F100\nX20\n") + end);
    ASSERT_EQ("END", r.last) << r.text;
    EXPECT_NEAR(15, r.moves.back().end[0], 1e-6) << r.text;
    EXPECT_NEAR(10, r.moves.back().end[1], 1e-6) << r.text;
  }
  }
}

// G40 on a block with Z motion only, then another Z block: RESET makes the second block the
// cancel move, OFFSET waits for the next move in the plane.
TEST(NcCompensation, OnlyG40Modes) {
  const char* program = "G90 G17 G00 X0 Y-10\nG41 G01 X0 Y0 D1 F100\nX20\nG40 Z5\nZ10\nX30\n";
  ASSERT_TRUE(use_controller("ONLY G40 RESET\n"));
  TraceResult r = trace_text(program);
  ASSERT_EQ("END", r.last) << r.text;
  // ... X20 element (20,5); Z5; Z10; cancel to the programmed (20,0); X30.
  ASSERT_GE(r.moves.size(), 5u) << r.text;
  size_t n = r.moves.size();
  EXPECT_NEAR(20, r.moves[n - 2].end[0], 1e-9) << r.text;
  EXPECT_NEAR(0, r.moves[n - 2].end[1], 1e-9);
  EXPECT_NEAR(10, r.moves[n - 2].end[2], 1e-9);
  EXPECT_NEAR(30, r.moves[n - 1].end[0], 1e-9);
  EXPECT_NEAR(0, r.moves[n - 1].end[1], 1e-9);
  // OFFSET: the Z moves stay on the offset point; the cancel move is X30 from there.
  ASSERT_TRUE(use_controller("ONLY G40 OFFSET\n"));
  r = trace_text(program);
  ASSERT_EQ("END", r.last) << r.text;
  n = r.moves.size();
  ASSERT_GE(n, 2u);
  EXPECT_NEAR(5, r.moves[n - 2].end[1], 1e-6) << r.text;
  EXPECT_NEAR(10, r.moves[n - 2].end[2], 1e-9);
  EXPECT_NEAR(30, r.moves[n - 1].end[0], 1e-9);
  EXPECT_NEAR(0, r.moves[n - 1].end[1], 1e-9);
  // With look-ahead (either mode) the G40 block hands out the waiting element, its replay ends
  // compensation, and the next block (Z10) runs from the offset point to its programmed end.
  for (const char* controller : {"ONLY G40 OFFSET\nPRE READ 10\n", "ONLY G40 RESET\nPRE READ 10\n"}) {
    SCOPED_TRACE(controller);
    ASSERT_TRUE(use_controller(controller));
    r = trace_text(program);
    ASSERT_EQ("END", r.last) << r.text;
    n = r.moves.size();
    ASSERT_GE(n, 3u);
    EXPECT_NEAR(5, r.moves[n - 3].end[1], 1e-6) << r.text;  // Z5 on the offset point
    EXPECT_NEAR(5, r.moves[n - 3].end[2], 1e-9);
    EXPECT_NEAR(20, r.moves[n - 2].end[0], 1e-9);
    EXPECT_NEAR(0, r.moves[n - 2].end[1], 1e-9);
    EXPECT_NEAR(10, r.moves[n - 2].end[2], 1e-9);
    EXPECT_NEAR(30, r.moves[n - 1].end[0], 1e-9);
    EXPECT_NEAR(0, r.moves[n - 1].end[1], 1e-9);
  }
}

struct LookaheadStep {
  int deferred, pending, moved;
  double end[3];
};

// The run's view of the look-ahead: per call, whether the block is deferred, whether read-ahead
// blocks are held, and the executed move.
std::vector<LookaheadStep> step_lookahead(const std::string& program) {
  std::string path = scratch_dir() + "la.nc";
  write_file(path, program);
  g_nc_file = fopen(path.c_str(), "rb");
  std::vector<LookaheadStep> steps;
  if (!g_nc_file) return steps;
  static const double origin[3] = {0, 0, 0};
  memcpy(g_nc_modal.current_position, origin, sizeof origin);
  nc_reset_modal_state();
  for (int guard = 0; guard < 200 && g_nc_modal.end_state < NC_ENDED && !g_nc_modal.error; guard++) {
    LookaheadStep s{};
    nc_next_move();
    s.deferred = nc_block_is_deferred();
    s.pending = nc_lookahead_pending();
    if (!s.deferred && !(g_nc_modal.end_state == NC_ENDED && !g_nc_modal.axis_moved)) {
      nc_resolve_move();
      const NcMove* mv = &g_nc_move;
      s.moved = mv->exec_start[0] != mv->exec_end[0] || mv->exec_start[1] != mv->exec_end[1] ||
                mv->exec_start[2] != mv->exec_end[2];
      memcpy(s.end, mv->exec_end, sizeof s.end);
    }
    steps.push_back(s);
  }
  fclose(g_nc_file);
  g_nc_file = nullptr;
  return steps;
}

// G41 X10 Y0, X20, Z-5, Y10: the start-up move, the X20 element trimmed at its corner, the Z-5
// move when the replay reaches its line, then the Y10 element; deferred blocks are skipped and
// nothing is held once compensation has ended.
TEST(NcCompensation, LookaheadHoldsBlocksUntilTheirMovesComeOut) {
  ASSERT_TRUE(use_controller("PRE READ 10\n"));
  std::vector<LookaheadStep> steps =
      step_lookahead("G90 G17 G00 X0 Y-10\nG41 G01 X10 Y0 D1 F100\nX20\nZ-5\nY10\nG40 X30 Y10\nX40\n");
  std::vector<std::vector<double>> moves;
  int deferred = 0, held = 0;
  for (const LookaheadStep& s : steps) {
    deferred += s.deferred;
    held += s.pending;
    if (s.moved) moves.push_back({s.end[0], s.end[1], s.end[2]});
  }
  const double expected[][3] = {{0, -10, 0}, {10, 5, 0}, {15, 5, 0}, {15, 5, -5},
                                {15, 10, -5}, {30, 10, -5}, {40, 10, -5}};
  ASSERT_EQ(7u, moves.size());
  for (int i = 0; i < 7; i++)
    for (int k = 0; k < 3; k++) EXPECT_NEAR(expected[i][k], moves[i][k], 1e-6) << i;
  EXPECT_GT(deferred, 0);  // the G41 block and the blocks read ahead
  EXPECT_GT(held, 0);
  EXPECT_EQ(0, steps.back().pending);
  EXPECT_EQ(0, g_nc_modal.comp_phase);
}

// Unbounded input between two elements: many tool-axis blocks and motionless lines are held in
// bounded buffers and every move still comes out once, in order.
TEST(NcCompensation, LongRunsOfBlocksBetweenElementsStayBounded) {
  std::string program = "G90 G17 G00 X0 Y-10\nG41 G01 X0 Y0 D1 F100\nX20\n";
  for (int i = 1; i <= 40; i++) program += "Z" + std::to_string(-i * 0.1) + "\nM08\n";
  program += "Y20\nG40 X0 Y30\n";
  for (const char* lookahead : kSteppers) {
    SCOPED_TRACE(lookahead);
    ASSERT_TRUE(use_controller(lookahead));
    TraceResult r = trace_text(program);
    ASSERT_EQ("END", r.last) << r.text;
    ASSERT_EQ(45u, r.moves.size()) << r.text;
    for (int i = 1; i <= 40; i++) EXPECT_NEAR(-i * 0.1, r.moves[2 + i].end[2], 1e-9) << i;
    EXPECT_NEAR(20, r.moves[43].end[1], 1e-6);
  }
}

// After the cancel element (an arc in offset form) a modal R arc keeps its programmed radius.
TEST(NcCompensation, ModalRadiusSurvivesTheCancel) {
  for (const char* lookahead : kSteppers) {
    SCOPED_TRACE(lookahead);
    ASSERT_TRUE(use_controller(lookahead));
    TraceResult r = trace_text(
        "G90 G17 G00 X-10 Y0\nG41 G01 X0 Y0 D1 F100\nG02 X20 Y0 R10\nG40 X40 Y0\nX60 Y0\nM30\n");
    ASSERT_EQ("END", r.last) << r.text;
    const TracedMove& last = r.moves.back();
    EXPECT_EQ("CW", last.kind);
    EXPECT_NEAR(50, last.centre[0], 1e-9) << r.text;  // R10 from (40,0) to (60,0)
    EXPECT_NEAR(0, last.centre[1], 1e-9);
  }
}

TEST(NcCompensation, ConcaveArcFeed) {
  const char* program = "G90 G17 G00 X-10 Y0\nG41 G01 X0 Y0 D1 F1000\nG03 X40 Y0 I20 J0\nG01 X50\nG40 X60\n";
  ASSERT_TRUE(use_controller(""));
  TraceResult r = trace_text(program);
  ASSERT_GE(r.moves.size(), 3u) << r.text;
  EXPECT_EQ("CCW", r.moves[2].kind);
  EXPECT_NEAR(750, r.moves[2].feed, 1e-9);
  ASSERT_TRUE(use_controller("CONCAVE-ARC FEED KEEP\n"));
  r = trace_text(program);
  ASSERT_GE(r.moves.size(), 3u) << r.text;
  EXPECT_NEAR(1000, r.moves[2].feed, 1e-9);
}

bool all_finite(const TraceResult& r) {
  for (const TracedMove& m : r.moves)
    for (int k = 0; k < 3; k++)
      if (!std::isfinite(m.end[k]) || !std::isfinite(m.centre[k])) return false;
  return true;
}

// An inside arc smaller than the tool radius: the Part's alarm with CHECK REVERSE ARC, else the
// arc is offset through its centre; never a NaN point.
TEST(NcCompensation, ArcSmallerThanTheRadius) {
  const char* program =
      "G90 G17 G00 X-10 Y0\nG41 G01 X0 Y0 D1 F100\nX10\nG03 X10 Y6 I0 J3\nG01 X0\nG40 X-10\n";
  ASSERT_TRUE(use_controller("CHECK REVERSE ARC YES\n"));
  TraceResult r = trace_text(program);
  EXPECT_EQ(NC_ERROR_REVERSED_ARC, r.code) << r.text;
  EXPECT_TRUE(all_finite(r));
  ASSERT_TRUE(use_controller(""));
  r = trace_text(program);
  EXPECT_EQ(0, r.code) << r.text;
  EXPECT_EQ("END", r.last);
  EXPECT_TRUE(all_finite(r)) << r.text;
  // A Z-only move right after G41 has no offset direction: it runs as programmed.
  r = trace_text("G90 G17 G00 X0 Y-10\nG41 G01 Z-1 D1 F100\nX0 Y0\nX20\nG40 X20 Y-10\n");
  EXPECT_EQ("END", r.last) << r.text;
  EXPECT_TRUE(all_finite(r)) << r.text;
}

// Anti-parallel lines leave a gap of 2 D between their offsets: a connecting move; the alarm
// report only when the gap exceeds 0.01.
TEST(NcCompensation, InterferenceReportOnWideGaps) {
  const char* program = "G90 G17 G00 X0 Y-1\nG41 G01 X0 Y0 D3 F100\nX10\nX0\nG40 X0 Y-1\n";
  remove("alarm.txt");
  ASSERT_TRUE(use_controller("D3=0.0025\nCHECK RADIUS OFFSET LIST\n"));
  TraceResult r = trace_text(program);
  ASSERT_EQ("END", r.last) << r.text;
  nc_show_alarm_report();
  EXPECT_EQ("", read_file("alarm.txt"));
  ASSERT_TRUE(use_controller("D3=0.01\nCHECK RADIUS OFFSET LIST\n"));
  std::vector<std::string> opened;
  static std::vector<std::string>* s_opened;
  s_opened = &opened;
  g_nc_report_link.open_document = [](const char* path) { s_opened->push_back(path); };
  r = trace_text(program);
  ASSERT_EQ("END", r.last) << r.text;
  nc_show_alarm_report();
  EXPECT_EQ(0, g_nc_modal.block_stop);
  EXPECT_EQ("<<< ALARM INFORMATION >>>\n--------------\nINTERFERENCE IN RADIUS(0.010) OFFSET\n4:X0\n",
            lf_text(read_file("alarm.txt")));
  EXPECT_TRUE(opened.empty());  // LIST writes, OPEN also shows
  ASSERT_TRUE(use_controller("D3=0.01\nCHECK RADIUS OFFSET OPEN\n"));
  r = trace_text(program);
  nc_show_alarm_report();
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ("alarm.txt", opened[0]);
  nc_show_alarm_report();  // a second call does nothing
  EXPECT_EQ(1u, opened.size());
  g_nc_report_link.batch_mode = 1;
  r = trace_text(program);
  nc_show_alarm_report();
  EXPECT_EQ(1u, opened.size());  // unattended: left on disk
  EXPECT_NE("", read_file("alarm.txt"));
  g_nc_report_link = NcReportLink{};
  remove("alarm.txt");
}

// An alarm report that cannot be put in place (the rename fails: another program holds the
// file) keeps the previous alarm.txt, is not shown as if it were this pass's, and says so in
// the log.
TEST(NcCompensation, AReportThatCannotBePutInPlaceKeepsThePreviousOneAndIsLogged) {
  const char* program = "G90 G17 G00 X0 Y-1\nG41 G01 X0 Y0 D3 F100\nX10\nX0\nG40 X0 Y-1\n";
  const std::string previous = "the previous pass's report\r\n";
  ASSERT_TRUE(write_file("alarm.txt", previous));
  ASSERT_TRUE(use_controller("D3=0.01\nCHECK RADIUS OFFSET OPEN\n"));
  static int s_opened;
  s_opened = 0;
  g_nc_report_link.open_document = [](const char*) { s_opened++; };
  log_capture_begin();
  ASSERT_NE(g_log_file, nullptr);
  int english = g_english_ui;
  g_english_ui = 1;
  TraceResult r = trace_text(program);
  ASSERT_EQ("END", r.last) << r.text;
  app_os_inject_fault(APP_OS_FAULT_REPLACE, 1);
  nc_show_alarm_report();
  app_os_inject_fault(APP_OS_FAULT_REPLACE, 0);
  std::string logged = log_capture_end();
  g_english_ui = english;
  EXPECT_EQ(previous, read_file("alarm.txt"));
  EXPECT_EQ(0, s_opened);
  for (const std::string& name : folder_names("."))
    EXPECT_NE(0u, name.rfind("alarm.txt.", 0)) << "the scratch file " << name << " is left";
  EXPECT_NE(std::string::npos, logged.find("alarm.txt could not be written (disk full?); the previous file is kept."))
      << logged;
  // The next pass that can put its report in place does, and shows it.
  r = trace_text(program);
  nc_show_alarm_report();
  EXPECT_EQ(1, s_opened);
  EXPECT_NE(std::string::npos, lf_text(read_file("alarm.txt")).find("INTERFERENCE IN RADIUS(0.010) OFFSET"));
  g_nc_report_link = NcReportLink{};
  remove("alarm.txt");
}

// The look-ahead stepper hands out the same path as the stepper without it: random contours of
// lines and arcs with start-ups, cancels, G39, tool-axis moves, motionless blocks and ends.
TEST(NcCompensation, LookaheadGivesTheSamePathOnRandomContours) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-30, 30), r01(0, 1);
  int compared = 0;
  for (int n = 0; n < 200; n++) {
    std::string program = "G90 G17 G00 X0 Y0 Z5\n";
    double x = 0, y = 0;
    int blocks = 5 + (int)(r01(rng) * 35);
    for (int i = 0; i < blocks; i++) {
      char b[160];
      double c = r01(rng), nx = u(rng), ny = u(rng);
      if (c < 0.1) snprintf(b, sizeof b, "G01 G4%d D%d X%.3f Y%.3f\n", 1 + (int)(r01(rng) * 2), 1 + (int)(r01(rng) * 3), nx, ny);
      else if (c < 0.17) snprintf(b, sizeof b, "G01 G40 X%.3f Y%.3f\n", nx, ny);
      else if (c < 0.2) snprintf(b, sizeof b, "G39\n"), nx = x, ny = y;
      else if (c < 0.3) snprintf(b, sizeof b, "G01 Z%.3f\n", u(rng) / 6), nx = x, ny = y;
      else if (c < 0.35) snprintf(b, sizeof b, "M08\n"), nx = x, ny = y;
      else if (c < 0.5) {
        double chord = std::hypot(nx - x, ny - y);
        snprintf(b, sizeof b, "G0%d X%.3f Y%.3f R%.3f F500\n", 2 + (int)(r01(rng) * 2), nx, ny,
                 (r01(rng) < 0.5 ? -1 : 1) * (chord * 0.75 + 1));
      } else {
        snprintf(b, sizeof b, "G01 X%.3f Y%.3f F400\n", nx, ny);
      }
      x = nx, y = ny;
      program += b;
    }
    if (r01(rng) < 0.3) program += "M30\n";
    std::string paths[2];
    bool error = false;
    for (int k = 0; k < 2; k++) {
      ASSERT_TRUE(use_controller(std::string("D1=5\nD2=0.5\nD3=2\n") + kSteppers[k]));
      TraceResult r = trace_text(program);
      if (r.last != "END") error = true;
      paths[k] = moves_text(r);
    }
    if (error) continue;  // an arc error stops the two at different moves
    compared++;
    EXPECT_EQ(paths[0], paths[1]) << program;
  }
  EXPECT_GT(compared, 50);
}

}  // namespace
