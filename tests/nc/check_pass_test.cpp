// The check pass: figures of small programs worked by hand, and a long program against the sums
// of nc_trace's moves.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "definitions/machine.h"
#include "definitions/tools.h"
#include "doubles/gui_double.h"
#include "nc/check_pass.h"
#include "nc/nurbs.h"
#include "nc_support.h"

namespace {

const char kBase[] = "PRODUCT NORMAL\nUNIT 1/1000\nDECIMAL POINT=NORMAL\nSMOOTH ANGLE 2\n";

struct CheckFixture : ::testing::Test {
  void SetUp() override {
    def_init_machine(&g_machine);
    for (int a = 0; a < 3; a++) {
      g_machine.rapid_rate[a] = 6000;       // 100 mm/s
      g_machine.rapid_acceleration[a] = 0.125f;
      g_machine.acceleration[a] = 0.125f;   // 1225 mm/s^2, exact in single precision
    }
    g_machine.tool_change_time = 5;
    g_machine.atc_type = ATC_DIRECT;
    g_nc_check_link = NcCheckLink{999999999.0, 0};
    // The last D and H words stay over a reset, as on the control: the figures of each test
    // start from none, whatever program ran before it.
    g_nc_modal.d_number = 0, g_nc_modal.h_number = 0;
  }
  void TearDown() override { def_init_machine(&g_machine); }
  bool use_controller(const std::string& extra) {
    std::string path = scratch_dir() + "check.CTL";
    write_file(path, std::string(kBase) + extra);
    return load_nc_controller(path);
  }
  int check(const std::string& program) {
    std::string path = scratch_dir() + "check.nc";
    write_file(path, program);
    snprintf(g_nc_path, sizeof g_nc_path, "%s", path.c_str());
    memset(g_nc_modal.current_position, 0, sizeof g_nc_modal.current_position);
    return nc_check_program(nullptr);
  }
};

// Trapezoid with accelerations of 0.125 g (1225 mm/s^2) from and to the least speed 10.
double ramp(double L, double v) {
  double t = (v - 10) / 1225, s = (v + 10) * t / 2;
  return 2 * t + (L - 2 * s) / v;
}

TEST_F(CheckFixture, MoveTimeProfiles) {
  // A short move never reaches its cruise speed.
  double p = std::sqrt(980.0 + 100.0);
  EXPECT_NEAR(2 * (p - 10) / 980, nc_move_time(1, 10, 1000, 10, 0.1), 1e-12);
  EXPECT_NEAR(ramp(100, 100), nc_move_time(100, 0, 100, 0, 0.125), 1e-12);  // 0 is taken as 10
  EXPECT_NEAR(2.0, nc_move_time(20, 10, 10, 10, 0.1), 1e-12);
  // An acceleration of 0 gives no acceleration phase (never a division by zero).
  EXPECT_DOUBLE_EQ(0.2, nc_move_time(20, 0, 100, 0, 0));
}

TEST_F(CheckFixture, ProgressDisplayWithItsCaption) {
  ASSERT_TRUE(use_controller(""));
  gui_double_reset();
  g_nc_check_link.progress_bar = 1;
  ASSERT_EQ(0, check("G01 X10 F100\nX20\n"));
  ASSERT_EQ(1u, g_gui_double.progress_titles.size());
  EXPECT_EQ("Check Data", g_gui_double.progress_titles[0]);
  EXPECT_EQ(1, g_gui_double.progress_closes);
  EXPECT_EQ(0, g_gui_double.progress_open);
  EXPECT_EQ(13u + 4u, g_gui_double.progress_added);  // both lines with their line ends
  g_nc_check_link.progress_bar = 0;
  gui_double_reset();
  ASSERT_EQ(0, check("G01 X10 F100\n"));
  EXPECT_TRUE(g_gui_double.progress_titles.empty());
}

TEST_F(CheckFixture, ProgramWithoutMotionKeepsTheInitialFigures) {
  ASSERT_TRUE(use_controller(""));
  ASSERT_EQ(0, check("M03 S1000\nM05\n"));
  const CheckStatistics& s = g_check_stats;
  EXPECT_EQ(0, s.rapid_length + s.feed_length + s.rapid_time + s.feed_time);
  EXPECT_EQ(-9999999, s.max_all[0]);
  EXPECT_EQ(9999999, s.min_cut[2]);
  EXPECT_EQ(9999999, s.min_feed);
  EXPECT_EQ(-9999999, s.max_feed);
  EXPECT_EQ(1000, s.max_spindle);
  EXPECT_EQ(1, s.tool_use_count);
  EXPECT_EQ(2, s.line_count);
  EXPECT_EQ(0, g_nc_modal.error);
}

// Worked by hand: G00 X100 along X at 100 mm/s; two collinear G01 at F1200 form one run (one
// acceleration, one stop); the corner to Y10 is sharper than SMOOTH ANGLE, so Y10 is a run of its
// own, timed on its axis; the dwell under G01 is feed time.
TEST_F(CheckFixture, FiguresOfASmallProgram) {
  ASSERT_TRUE(use_controller(""));
  ASSERT_EQ(0, check("G90 G00 X100\nG01 X110 F1200 D2 H3\nX120\nY10\nG04 X2.\nG00 Z5\n"));
  const CheckStatistics& s = g_check_stats;
  EXPECT_DOUBLE_EQ(105, s.rapid_length);
  EXPECT_DOUBLE_EQ(30, s.feed_length);
  EXPECT_DOUBLE_EQ(30, s.cut_class_length);
  EXPECT_DOUBLE_EQ(105, s.rapid_class_length);
  double rapid = ramp(100, 100) + 2 * (std::sqrt(1225.0 * 5 + 100) - 10) / 1225;  // Z5 never cruises
  EXPECT_NEAR(rapid, s.rapid_time, 1e-12);
  EXPECT_NEAR(ramp(20, 20) + ramp(10, 20) + 2, s.feed_time, 1e-12);
  EXPECT_NEAR(s.feed_time, s.cut_class_time, 1e-12);
  EXPECT_NEAR(s.rapid_time + s.feed_time, s.tool_use_time[0], 1e-12);
  EXPECT_DOUBLE_EQ(120, s.max_all[0]);
  EXPECT_DOUBLE_EQ(100, s.min_all[0]);  // a move's start point never counts
  EXPECT_DOUBLE_EQ(5, s.max_all[2]);
  EXPECT_DOUBLE_EQ(110, s.min_cut[0]);
  EXPECT_DOUBLE_EQ(10, s.max_cut[1]);
  EXPECT_DOUBLE_EQ(0, s.max_cut[2]);  // the G00 Z5 is not a cut
  EXPECT_DOUBLE_EQ(1200, s.max_feed);
  EXPECT_DOUBLE_EQ(1200, s.min_feed);
  EXPECT_EQ(1, s.d_used[2]);
  EXPECT_EQ(1, s.h_used[3]);
  EXPECT_EQ(0, s.d_used[1]);
}

// The pass walks the tool and the work offset through the program; it records where they were,
// and its callers put them back, so that a later run starts where the tool stands.
TEST_F(CheckFixture, TheStartPositionAndWorkOffsetArePutBack) {
  ASSERT_TRUE(use_controller("MEMORY G54= (5.000000,6.000000,7.000000)\n"));
  std::string path = scratch_dir() + "start.nc";
  write_file(path, "G90 G54 G00 X100 Y50\nG01 Z-3 F100\nM30\n");
  snprintf(g_nc_path, sizeof g_nc_path, "%s", path.c_str());
  const double start[3] = {1.5, -2.5, 40.0};
  nc_set_tool_position(start);
  const double offset[3] = {0.25, 0.5, 0.75};
  memcpy(g_nc_modal.work_offset, offset, sizeof offset);
  ASSERT_EQ(0, nc_check_program(nullptr));
  EXPECT_NE(start[0], g_nc_modal.current_position[0]) << "the pass moved the tool";
  for (int a = 0; a < 3; a++) EXPECT_EQ(start[a], g_check_stats.start_position[a]);
  nc_restore_check_start();
  for (int a = 0; a < 3; a++) {
    EXPECT_EQ(start[a], g_nc_modal.current_position[a]) << a;
    EXPECT_EQ(offset[a], g_nc_modal.work_offset[a]) << a;
  }
}

TEST_F(CheckFixture, RapidFeedrateClassAndFeedChanges) {
  ASSERT_TRUE(use_controller(""));
  g_nc_check_link.rapid_feedrate = 500;
  ASSERT_EQ(0, check("G01 X10 F600\nX20 F300\n"));
  const CheckStatistics& s = g_check_stats;
  EXPECT_DOUBLE_EQ(20, s.feed_length);
  EXPECT_DOUBLE_EQ(10, s.rapid_class_length);
  EXPECT_DOUBLE_EQ(10, s.cut_class_length);
  EXPECT_DOUBLE_EQ(20, s.max_cut[0]);
  EXPECT_DOUBLE_EQ(20, s.min_cut[0]);  // the F600 end point is no cut
  EXPECT_DOUBLE_EQ(600, s.max_feed);
  EXPECT_DOUBLE_EQ(300, s.max_cut_feed);
  // Collinear blocks with different feeds join at the lower feed: 300 mm/min = 5 mm/s (so 10).
  double first = nc_move_time(10, 0, 10, 5, 0.125), second = nc_move_time(10, 5, 5, 0, 0.125);
  EXPECT_NEAR(first, s.rapid_class_time, 1e-12);
  EXPECT_NEAR(second, s.cut_class_time, 1e-12);
}

// Feed runs join while the direction turns by no more than SMOOTH ANGLE (2 degrees here).
TEST_F(CheckFixture, RunsJoinUpToTheSmoothAngle) {
  ASSERT_TRUE(use_controller(""));
  for (double degrees : {1.9, 2.1}) {
    SCOPED_TRACE(degrees);
    double t = std::tan(degrees * 3.141592653589793 / 180);
    char program[128];
    snprintf(program, sizeof program, "G01 X10 F1200\nX20 Y%.9f\n", 10 * t);
    ASSERT_EQ(0, check(program));
    double second = 10 * std::sqrt(1 + t * t);
    double joined = nc_move_time(10 + second, 0, 20, 0, 0.125);
    // A run of one line is timed along its longest axis at the feed's share on that axis.
    double split = nc_move_time(10, 0, 20, 0, 0.125) + nc_move_time(10, 0, 20 * 10 / second, 0, 0.125);
    EXPECT_NEAR(degrees < 2 ? joined : split, g_check_stats.feed_time, 1e-12);
  }
}

TEST_F(CheckFixture, ToolUsesAndCodes) {
  ASSERT_TRUE(use_controller(""));
  ASSERT_EQ(1, def_alloc_tool_table(20));
  for (int t = 1; t <= 4; t++) g_tool_table.tools[t].defined = 1;
  g_current_tool = 1, g_shown_tool = 1;
  g_machine.atc_type = ATC_WAIT;  // a T word alone only prepares the tool
  g_nc_modal.check_data = 1;
  memset(g_nc_modal.g_used, 0, sizeof g_nc_modal.g_used);
  ASSERT_EQ(0, check("T1 M06\nG01 X10 F600\nT2 M06\nT3 M06\nG01 X20 T4\n"));
  g_nc_modal.check_data = 0;
  const CheckStatistics& s = g_check_stats;
  // Two changes in a row with no motion between them leave one row, for the second tool.
  EXPECT_EQ(2, s.tool_use_count);
  EXPECT_EQ(1, s.tool_use_tool[0]);
  EXPECT_EQ(3, s.tool_use_tool[1]);
  EXPECT_DOUBLE_EQ(10, s.tool_use_length[0]);
  EXPECT_DOUBLE_EQ(10, s.tool_use_cut_length[1]);
  EXPECT_NEAR(nc_move_time(10, 0, 10, 0, 0.125), s.tool_use_time[0], 1e-12);
  EXPECT_NEAR(15 + 2 * nc_move_time(10, 0, 10, 0, 0.125), s.rapid_time + s.feed_time, 1e-12);
  EXPECT_EQ(1, g_tool_table.used[4]);  // prepared in a counted move
  EXPECT_EQ(1, g_tool_table.used[2]);  // a block without length still marks its T word
  EXPECT_EQ(0, g_tool_table.used[5]);
  EXPECT_EQ(1, g_nc_modal.g_used[1]);
  EXPECT_EQ(1, g_current_tool);  // the tool before the pass is current again
  def_free_tool_table();
}

TEST_F(CheckFixture, ErrorsEndThePassAndAreLeft) {
  ASSERT_TRUE(use_controller("EOR = %\n"));
  ASSERT_EQ(0, check("G01 X10 F100\n"));
  EXPECT_EQ(NC_ERROR_NO_START_CODE, g_nc_modal.error);
  ASSERT_TRUE(use_controller(""));
  EXPECT_EQ(0, check("G01 X10 F100\nG02 X20 R3\nG01 X30\n"));
  EXPECT_EQ(NC_ERROR_ARC, g_nc_modal.error);
  EXPECT_DOUBLE_EQ(10, g_check_stats.feed_length);  // counted up to the error
  std::string missing = scratch_dir() + "none.nc";
  snprintf(g_nc_path, sizeof g_nc_path, "%s", missing.c_str());
  EXPECT_EQ(-1, nc_check_program(nullptr));
  EXPECT_EQ(0, g_check_pass_active);
}

TEST_F(CheckFixture, NurbsCurveIsMeasuredOnceWithItsControlPoints) {
  ASSERT_TRUE(use_controller(""));
  ASSERT_EQ(0, check("G01 X0 Y0 F100\nG06.2 P2 K0 X0 Y0 F500\nK1 X10 Y0\nK2 X10 Y10\nK3\nK3\nX20\n"));
  const CheckStatistics& s = g_check_stats;
  EXPECT_NEAR(30, s.feed_length, 1e-12);  // the curve (20) and X20 from (10,10), not twice
  EXPECT_DOUBLE_EQ(500, s.max_feed);
  EXPECT_DOUBLE_EQ(100, s.min_feed);
  EXPECT_DOUBLE_EQ(20, s.max_all[0]);
  EXPECT_DOUBLE_EQ(10, s.max_all[1]);
  EXPECT_EQ(0, g_nurbs.allocated);  // freed at the end of the pass
}

double distance(const double* a, const double* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// A long program of random lines, arcs and rapids, with and without compensation: the pass's
// lengths and extents equal the sums over the moves nc_trace hands out.
TEST_F(CheckFixture, LongProgramAgreesWithTheTrace) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-50, 50);
  std::string program = "G90 G17 G00 X0 Y0 Z5\n";
  double x = 0, y = 0;
  for (int i = 0; i < 3000; i++) {
    char block[128];
    double nx = u(rng), ny = u(rng), z = u(rng) * 0.1;
    if (i % 10 == 3) {
      // A semicircle to a point 2 mm on.
      snprintf(block, sizeof block, "G02 X%.3f Y%.3f R1. F%d\n", x + 2, y, 500 + i % 3 * 100);
      x += 2;
    } else {
      snprintf(block, sizeof block, "G0%d X%.3f Y%.3f Z%.3f F%d\n", i % 7 == 0 ? 0 : 1, nx, ny, z,
               400 + i % 5 * 100);
      x = nx, y = ny;
    }
    program += block;
  }
  for (const char* extra : {"", "D1=0.5\n", "D1=0.5\nPRE READ 10\n"}) {
    SCOPED_TRACE(extra);
    ASSERT_TRUE(use_controller(extra));
    std::string body = *extra ? "G41 D1\n" + program + "G40\n" : program;
    TraceResult r = trace_text(body);
    ASSERT_EQ("END", r.last);
    double rapid = 0, feed = 0, prev[3] = {0, 0, 0}, hi[3] = {-1e9, -1e9, -1e9};
    for (const TracedMove& m : r.moves) {
      if (m.kind == "RAPID") {
        rapid += distance(prev, m.end);
      } else if (m.kind == "LINE") {
        feed += distance(prev, m.end);
      } else {
        double rr = std::hypot(m.end[0] - m.centre[0], m.end[1] - m.centre[1]);
        double arc = m.sweep * rr, dz = m.end[2] - prev[2];
        feed += std::sqrt(arc * arc + dz * dz);
      }
      if (m.kind != "CW" && m.kind != "CCW")
        for (int k = 0; k < 3; k++) hi[k] = std::max(hi[k], m.end[k]);
      memcpy(prev, m.end, sizeof prev);
    }
    ASSERT_EQ(0, check(body));
    EXPECT_EQ(0, g_nc_modal.error);
    // The trace prints six decimals; the pass works on the full values.
    EXPECT_NEAR(rapid, g_check_stats.rapid_length, 1e-5 * r.moves.size());
    EXPECT_NEAR(feed, g_check_stats.feed_length, 1e-5 * r.moves.size());
    EXPECT_NEAR(g_check_stats.feed_length, g_check_stats.cut_class_length, 1e-9);
    for (int k = 0; k < 2; k++) EXPECT_GE(g_check_stats.max_all[k], hi[k] - 1e-6);
    EXPECT_NEAR(hi[2], g_check_stats.max_all[2], 1e-6);
    EXPECT_GT(g_check_stats.feed_time, 0);
  }
}

// Random programs of compensation words, arcs by R and by centre, Z moves, G39, curves and end
// codes, with and without look-ahead: every figure stays finite and the lengths equal the sums
// of the moves the trace hands out.
TEST_F(CheckFixture, RandomCompensatedProgramsStayFinite) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-30, 30), r01(0, 1);
  for (int n = 0; n < 150; n++) {
    std::string program = "G90 G17 G00 X0 Y0 Z5\n";
    int blocks = 5 + (int)(r01(rng) * 40);
    for (int i = 0; i < blocks; i++) {
      char b[160];
      double c = r01(rng), x = u(rng), y = u(rng), z = u(rng) / 6;
      // Start-up and cancel blocks are lines (an arc's cancel element starts off its circle).
      if (c < 0.1) snprintf(b, sizeof b, "G01 G4%d D%d X%.3f Y%.3f\n", 1 + (int)(r01(rng) * 2), (int)(r01(rng) * 4), x, y);
      else if (c < 0.16) snprintf(b, sizeof b, "G01 G40 X%.3f Y%.3f\n", x, y);
      else if (c < 0.2) snprintf(b, sizeof b, "G39\n");
      else if (c < 0.3) snprintf(b, sizeof b, "G01 Z%.3f F300\n", z);
      else if (c < 0.45) snprintf(b, sizeof b, "G0%d X%.3f Y%.3f R%.3f F500\n", 2 + (int)(r01(rng) * 2), x, y, u(rng));
      else if (c < 0.5) snprintf(b, sizeof b, "G06.2 P2 K0 X%.2f Y%.2f\nK1 X%.2f\nK2\nK2\n", x, y, y);
      else if (c < 0.52) snprintf(b, sizeof b, "M30\n");
      else snprintf(b, sizeof b, "G01 X%.3f Y%.3f F%d\n", x, y, 100 + (int)(r01(rng) * 800));
      program += b;
    }
    for (const char* extra : {"D1=5\nD2=0.5\nD3=12\n", "D1=5\nD2=0.5\nD3=12\nPRE READ 10\n"}) {
      SCOPED_TRACE(program + extra);
      ASSERT_TRUE(use_controller(extra));
      check(program);
      const CheckStatistics& s = g_check_stats;
      for (double v : {s.rapid_length, s.feed_length, s.rapid_time, s.feed_time, s.max_all[0], s.min_all[1]})
        EXPECT_TRUE(std::isfinite(v));
      if (g_nc_modal.error) continue;  // an arc error ends both at different moves
      double feed = s.feed_length, rapid = s.rapid_length;
      TraceResult r = trace_text(program);
      double sum = 0, prev[3] = {0, 0, 0};
      for (const TracedMove& m : r.moves) {
        if (m.kind == "LINE" || m.kind == "RAPID") {
          sum += distance(prev, m.end);
        } else if (m.kind == "CW" || m.kind == "CCW") {
          // The arc length of the interpreter: the sweep at the mean of start and end radius.
          double r0 = std::hypot(prev[0] - m.centre[0], prev[1] - m.centre[1]);
          double r1 = std::hypot(m.end[0] - m.centre[0], m.end[1] - m.centre[1]);
          double arc = m.sweep * (r0 + r1) / 2, dz = m.end[2] - prev[2];
          sum += std::sqrt(arc * arc + dz * dz);
        }
        memcpy(prev, m.end, sizeof prev);
      }
      bool curves = program.find("G06.2") != std::string::npos;
      if (!curves) {
        EXPECT_NEAR(feed + rapid, sum, 1e-4 * (1 + r.moves.size())) << r.text;
      }
    }
  }
}

}  // namespace
