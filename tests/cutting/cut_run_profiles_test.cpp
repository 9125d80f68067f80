// The radius mill and the marking tool cut by both runs (the machining run and the high-speed
// run) against the closed form of what their moves sweep: every node of the grid compared.
#include <algorithm>

#include "runs/run_fixture.h"
#include "runs/run_high_speed.h"

namespace {

// Tool 6: a radius mill of diameter 12, ring radius 2, recessed centre 1 above the tip; tool 7:
// a marking tool of radius 1 and depth 0.3.
const char PROFILE_TOOLS[] =
    "MAGAZINE 6 RADIUS 12, 2, 1 LENGTH 45\n"
    "MAGAZINE 7 KEGAKI 2, 0.3 LENGTH 45\n";

const double TOP = 30.0;

// The radius mill's lower surface above its tip at radial distance r: the flat recessed centre
// out to where the ring's circle (centre 4 out and 2 up, radius 2) comes down to its height,
// then the ring. Beyond the radius 6 it cuts nothing.
double radius_mill_surface(double r) {
  const double ring_r = 2.0, centre_r = 4.0, recess = 1.0;
  const double flat = centre_r - std::sqrt(ring_r * ring_r - (ring_r - recess) * (ring_r - recess));
  if (r <= flat) return recess;
  double d = r - centre_r;
  return ring_r - std::sqrt(std::max(0.0, ring_r * ring_r - d * d));
}

// Lowest height the tool at depth z leaves at (x, y) over all tip positions on the segment
// a-b. The surface falls from the axis to the ring's lowest circle (r = 4) and rises beyond,
// so over the distances the segment passes, [nearest, farthest], the lowest point is 4 clamped
// to that range.
double swept_radius_mill(double x, double y, const double* a, const double* b, double z) {
  double ux = b[0] - a[0], uy = b[1] - a[1];
  double len2 = ux * ux + uy * uy;
  double t = len2 > 0.0 ? std::clamp(((x - a[0]) * ux + (y - a[1]) * uy) / len2, 0.0, 1.0) : 0.0;
  double nearest = std::hypot(x - (a[0] + t * ux), y - (a[1] + t * uy));
  double farthest = std::max(std::hypot(x - a[0], y - a[1]), std::hypot(x - b[0], y - b[1]));
  if (nearest > 6.0) return TOP;
  return std::min(TOP, z + radius_mill_surface(std::clamp(4.0, nearest, farthest)));
}

double distance_to_segment(double x, double y, const double* a, const double* b) {
  double ux = b[0] - a[0], uy = b[1] - a[1];
  double len2 = ux * ux + uy * uy;
  double t = len2 > 0.0 ? std::clamp(((x - a[0]) * ux + (y - a[1]) * uy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(x - (a[0] + t * ux), y - (a[1] + t * uy));
}

const int HS_RESULT = RUN_COMMAND_HIGH_SPEED_BASE + RUN_RESULT;

class CutRunProfiles : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    std::string ttl = dir + "profiles.ttl";
    ASSERT_TRUE(write_file(ttl, PROFILE_TOOLS));
    snprintf(g_def_files[DEF_FILE_TTL].path, DEF_PATH_SIZE, "%s", ttl.c_str());
    ASSERT_EQ(DEF_DONE, def_load_tool_file());
  }
  // The program run from a start above its first point, by the machining run or the
  // high-speed run.
  void run_by(bool high_speed, const std::string& nc, double x, double y) {
    program(nc);
    set_start(x, y, 40.0);
    if (high_speed) {
      run_high_speed_command(g_run_window.window, HS_RESULT);
    } else {
      run(RUN_COMMAND_RESULT);
    }
    ASSERT_EQ(RUN_IDLE, g_run.mode);
    ASSERT_EQ(0, g_run.error_code) << box_captions();
  }
  double node_x(int ix) const { return ix * g_work.pitch; }
  double node_y(int iy) const { return iy * g_work.pitch; }
};

// A plunge, then one move along an axis: the ring passes over the nodes the recessed centre
// stood over at the plunge and cuts them to the ring's depth (they kept the centre's height
// when the step left out every node behind the previous tip). No node lies below the swept
// surface, and none more than the sagitta of a move pitch above it.
TEST_F(CutRunProfiles, RadiusMillAlongAnAxisAfterAPlungeCutsTheSweptRing) {
  struct Case {
    const char* move;
    double start[2], end[2];
  } cases[] = {
      {"G01 X60.", {30, 12}, {60, 12}}, {"G00 X60.", {30, 12}, {60, 12}}, {"G01 X0.", {30, 12}, {0, 12}},
      {"G01 Y60.", {12, 30}, {12, 60}}, {"G00 Y60.", {12, 30}, {12, 60}}, {"G01 Y0.", {12, 30}, {12, 0}},
  };
  const double depth = 27.0;
  for (bool high_speed : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.move) + (high_speed ? " high-speed run" : " machining run"));
      make_block(145, 145, 0.5, TOP);  // 0..72 in X and Y, move pitch 0.5
      use_tool(6);
      ASSERT_EQ(TOOL_KIND_RADIUS, g_active_tool.tool.kind);
      char nc[160];
      snprintf(nc, sizeof nc, "G90 G00 X%.1f Y%.1f Z35.\nG01 Z%.1f F300.\n%s\nG00 Z40.\nM30\n", c.start[0], c.start[1],
               depth, c.move);
      run_by(high_speed, nc, c.start[0], c.start[1]);
      double below = 0.0, above = 0.0;
      int worst_x = -1, worst_y = -1;
      for (int iy = 0; iy < g_work.ny; iy++) {
        for (int ix = 0; ix < g_work.nx; ix++) {
          double want = swept_radius_mill(node_x(ix), node_y(iy), c.start, c.end, depth);
          double d = g_work.heights[iy * g_work.nx + ix] - want;
          below = std::min(below, d);
          if (d > above) above = d, worst_x = ix, worst_y = iy;
        }
      }
      EXPECT_GT(below, -1e-4);
      EXPECT_LT(above, 0.02) << "at (" << node_x(worst_x) << ", " << node_y(worst_y) << ")";
      // The nodes the recessed centre covered at the plunge, along the move's line.
      double along_x = c.end[0] != c.start[0];
      for (double k : {-2.0, -1.0, 0.0, 1.0, 2.0}) {
        double x = c.start[0] + (along_x ? k : 0.0), y = c.start[1] + (along_x ? 0.0 : k);
        EXPECT_NEAR(depth, height_at(x, y), 0.02) << x << ", " << y;
      }
    }
  }
}

// A feed move after a rapid: the marking tool scribes every node within its radius of the
// move, from the move's start point on (a node 0.83 behind the first step's end included).
TEST_F(CutRunProfiles, MarkingToolScribesFromTheStartOfAFeedMove) {
  const double a[2] = {30.03, 35.0}, b[2] = {50.0, 35.0};
  for (bool high_speed : {false, true}) {
    SCOPED_TRACE(high_speed ? "high-speed run" : "machining run");
    // 0..60, move pitch 0.2, with the backup copy the marking tool scribes below.
    ASSERT_TRUE(fx::make_grid(301, 301, 0.2, TOP, 1));
    g_work.move_pitch = 0.2;
    use_tool(7);
    ASSERT_EQ(TOOL_KIND_KEGAKI, g_active_tool.tool.kind);
    run_by(high_speed, "G90 G00 X30.03 Y35. Z29.\nG01 X50. F300.\nG00 Z40.\nM30\n", a[0], a[1]);
    int wrong = 0;
    for (int iy = 0; iy < g_work.ny; iy++) {
      for (int ix = 0; ix < g_work.nx; ix++) {
        double d = distance_to_segment(node_x(ix), node_y(iy), a, b);
        if (std::fabs(d - 1.0) < 1e-3) continue;  // on the disc's rim: either is right
        float want = d < 1.0 ? (float)(TOP - 0.3f) : (float)TOP;
        float h = g_work.heights[iy * g_work.nx + ix];
        if (std::fabs(h - want) > 1e-4f && wrong++ < 5)
          ADD_FAILURE() << "node (" << node_x(ix) << ", " << node_y(iy) << ") at " << d << ": " << h;
      }
    }
    EXPECT_EQ(0, wrong);
    EXPECT_FLOAT_EQ((float)(TOP - 0.3f), height_at(29.2, 35.0));
  }
}

}  // namespace
