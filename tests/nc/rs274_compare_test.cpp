// Cross-check with LinuxCNC's stand-alone interpreter rs274 (Debian linuxcnc-uspace). For
// programs in the subset both understand, the executed end points and arc centres must agree
// within 1e-4 mm in machine coordinates (rs274 prints program coordinates and its offsets as
// separate calls; ours are end + work offset).
//
// Settings that make the two comparable (tests/data/nc/rs274): metric programs (G21); offsets,
// tool lengths and reference points in whole or simple inches, because rs274 without an ini file
// keeps its tables in inches; CYCLE(D) 0.254, the fixed G73 retract and G83 re-approach of
// LinuxCNC 2.9; canned cycles start above their R level (LinuxCNC first rises to R when the
// tool is below it, ours moves in the plane first: a difference by design); the G28/G30 second
// leg is compared with zero offsets only (LinuxCNC's reference points are machine positions,
// ours are programmed positions); a new cycle word takes a new initial level here, LinuxCNC
// keeps the first one of a chain of cycles, so each cycle group starts after G80; repeated holes use G98, because a repeat count above 1 makes
// our return level the initial level even under G99 while LinuxCNC returns to R.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "nc_support.h"

namespace {

struct Point {
  std::string kind;  // RAPID, LINE, CW, CCW
  double end[3];
  double centre[3];
  int has_centre;
};

// rs274 is a host program: under Wine it cannot run, and the native build makes the comparison.
// There a missing rs274 fails the test: scripts/setup.sh installs it, and a comparison that
// silently did not run would pass the test command without checking anything.
#ifdef _WIN32
#define REQUIRE_RS274() GTEST_SKIP() << "rs274 is a host program; the native tests compare with it"
#else
#define REQUIRE_RS274() \
  ASSERT_EQ(system("command -v rs274 >/dev/null 2>&1"), 0) \
      << "rs274 (linuxcnc-uspace) is not installed: scripts/setup.sh installs it"
#endif

[[maybe_unused]] int parse_numbers(const char* p, double* out, int max) {
  int n = 0;
  while (*p && n < max) {
    char* e;
    double v = strtod(p, &e);  // rs274's own output, not NC text
    if (e == p) {
      p++;
      continue;
    }
    out[n++] = v;
    p = e;
  }
  return n;
}

std::vector<Point> run_rs274(const std::string& program) {
  std::vector<Point> out;
#ifndef _WIN32
  std::string dir = scratch_dir();
  std::string data = test_data("nc/rs274/");
  write_file(dir + "compare.var", read_file(data + "compare.var"));  // rs274 rewrites it
  std::string cmd = "cd '" + dir + "' && rs274 -t '" + data + "compare.tbl' -v compare.var -g '" +
                    data + program + "' < /dev/null 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  double g5x[3] = {0, 0, 0}, g92[3] = {0, 0, 0}, tlo[3] = {0, 0, 0}, last[3] = {1e300, 0, 0};
  int plane = 17;
  char line[1024];
  while (fgets(line, sizeof line, p)) {
    double v[16];
    const char* call = strstr(line, "N..... ");
    if (!call) continue;
    call += 7;
    const char* args = strchr(call, '(');
    if (!args) continue;
    int n = parse_numbers(args + 1, v, 16);
    if (!strncmp(call, "SET_G5X_OFFSET", 14) && n >= 4) {
      for (int k = 0; k < 3; k++) g5x[k] = v[k + 1];
    } else if (!strncmp(call, "SET_G92_OFFSET", 14) && n >= 3) {
      for (int k = 0; k < 3; k++) g92[k] = v[k];
    } else if (!strncmp(call, "USE_TOOL_LENGTH_OFFSET", 22) && n >= 3) {
      for (int k = 0; k < 3; k++) tlo[k] = v[k];
    } else if (!strncmp(call, "SELECT_PLANE", 12)) {
      plane = strstr(call, "XZ") ? 18 : strstr(call, "YZ") ? 19 : 17;
    } else if ((!strncmp(call, "STRAIGHT_TRAVERSE", 17) || !strncmp(call, "STRAIGHT_FEED", 13) ||
                !strncmp(call, "ARC_FEED", 8)) && n >= 3) {
      Point pt = {};
      if (call[0] == 'A') {
        double e[3], c[3];
        if (plane == 17) e[0] = v[0], e[1] = v[1], e[2] = v[5], c[0] = v[2], c[1] = v[3], c[2] = 0;
        else if (plane == 18) e[2] = v[0], e[0] = v[1], e[1] = v[5], c[2] = v[2], c[0] = v[3], c[1] = 0;
        else e[1] = v[0], e[2] = v[1], e[0] = v[5], c[1] = v[2], c[2] = v[3], c[0] = 0;
        pt.kind = v[4] < 0 ? "CW" : "CCW";
        for (int k = 0; k < 3; k++) pt.end[k] = e[k], pt.centre[k] = c[k] + g5x[k] + g92[k] + tlo[k];
        pt.has_centre = plane;
      } else {
        pt.kind = call[9] == 'T' ? "RAPID" : "LINE";
        for (int k = 0; k < 3; k++) pt.end[k] = v[k];
      }
      for (int k = 0; k < 3; k++) pt.end[k] += g5x[k] + g92[k] + tlo[k];
      int same = fabs(pt.end[0] - last[0]) < 1e-9 && fabs(pt.end[1] - last[1]) < 1e-9 &&
                 fabs(pt.end[2] - last[2]) < 1e-9;
      memcpy(last, pt.end, sizeof last);
      if (same && !pt.has_centre) continue;  // zero-length moves (G28 legs) are not moves
      out.push_back(pt);
    }
  }
  pclose(p);
#endif
  return out;
}

std::vector<Point> run_ours(const std::string& program) {
  std::vector<Point> out;
  if (!load_nc_controller(test_data("nc/rs274/compare.CTL"))) return out;
  TraceResult r = trace_program_file(test_data("nc/rs274/" + program));
  EXPECT_EQ("END", r.last);
  for (const TracedMove& m : r.moves) {
    Point p = {};
    p.kind = m.kind;
    for (int k = 0; k < 3; k++) p.end[k] = m.end[k] + m.offset[k], p.centre[k] = m.centre[k] + m.offset[k];
    p.has_centre = m.kind == "CW" || m.kind == "CCW";
    out.push_back(p);
  }
  return out;
}

class Rs274Compare : public ::testing::TestWithParam<const char*> {};

TEST_P(Rs274Compare, EndPointsAndCentresAgree) {
  REQUIRE_RS274();
  std::vector<Point> theirs = run_rs274(GetParam());
  std::vector<Point> ours = run_ours(GetParam());
  ASSERT_FALSE(theirs.empty());
  ASSERT_EQ(theirs.size(), ours.size());
  for (size_t i = 0; i < ours.size(); i++) {
    SCOPED_TRACE("move " + std::to_string(i + 1));
    EXPECT_EQ(theirs[i].kind, ours[i].kind);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(theirs[i].end[k], ours[i].end[k], 1e-4) << "end axis " << k;
    if (!theirs[i].has_centre) continue;
    // The centre is compared in the arc's plane (rs274 gives no tool-axis component).
    int skip = theirs[i].has_centre == 17 ? 2 : theirs[i].has_centre == 18 ? 1 : 0;
    for (int k = 0; k < 3; k++) {
      if (k == skip) continue;
      EXPECT_NEAR(theirs[i].centre[k], ours[i].centre[k], 1e-4) << "centre axis " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, Rs274Compare,
                         ::testing::Values("arcs.nc", "offsets.nc", "cycles.nc", "refreturn.nc",
                                           "distance_mode.nc", "cycle_base.nc"));

// An arc whose R cannot reach its end point (chord 10, R3) is an error in both, never an arc
// through the chord's middle.
TEST(Rs274Errors, ARadiusTooSmallForItsChordIsRefusedByBoth) {
  REQUIRE_RS274();
#ifndef _WIN32
  std::string path = scratch_dir() + "r_small.ngc";
  write_file(path, "G21 G90 G17 G00 X0 Y0 Z0\nG02 X10 Y0 R3 F100\nG01 X20\nM2\n");
  std::string cmd = "rs274 -g '" + path + "' < /dev/null 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(nullptr, p);
  std::string text;
  char buf[1024];
  while (fgets(buf, sizeof buf, p)) text += buf;
  pclose(p);
  EXPECT_NE(std::string::npos, text.find("Arc radius too small to reach end point")) << text;
  EXPECT_EQ(std::string::npos, text.find("ARC_FEED")) << text;
  ASSERT_TRUE(load_nc_controller(test_data("nc/rs274/compare.CTL")));
  TraceResult r = trace_program_file(path);
  EXPECT_EQ(NC_ERROR_ARC, r.code) << r.text;
  for (const TracedMove& m : r.moves) EXPECT_TRUE(m.kind != "CW" && m.kind != "CCW") << r.text;
#endif
}

}  // namespace
