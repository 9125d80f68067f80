// Tests of the traced-path NC output: the program text byte for byte, the word rules, the
// refusals, and LinuxCNC's rs274 reading the program back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runs/traced_path.h"
#include "support/scratch.h"
#include "view/measure.h"

namespace {

struct P {
  float x, y, z;
  int pen;
};

StrokeRecord* record(const std::vector<P>& pts) {
  static StrokeRecord s;
  s.count = (int)pts.size();
  for (size_t i = 0; i < pts.size(); i++) {
    s.points[i][0] = pts[i].x, s.points[i][1] = pts[i].y, s.points[i][2] = pts[i].z;
    s.pen[i] = (uint8_t)pts[i].pen;
  }
  return &s;
}

std::string lines(const std::vector<std::string>& l) {
  std::string s;
  for (const auto& x : l) s += x + "\r\n";
  return s;
}

TEST(TracedPath, TheWorkedExampleByteForByte) {
  std::string path = scratch_dir() + "traced.nc";
  StrokeRecord* s = record({{1.0f, 2.0f, -0.5f, 1}, {3.0f, 2.0f, -0.5f, 0}, {10.0f, 10.0f, 0.0f, 1}});
  ASSERT_EQ(TRACED_PATH_WRITTEN, run_write_traced_path_nc(path.c_str(), s, 1000, '%', 50.0, nullptr));
  EXPECT_EQ(lines({"%", "G92X0Y0Z50000", "G00X1000Y2000", "Z4500", "G01X1000Y2000Z-500", "X3000Y2000Z-500",
                   "G00Z50000", "X10000Y10000", "Z5000", "G01X10000Y10000Z0", "G00Z50000", "X0Y0", "%"}),
            read_file(path));
}

TEST(TracedPath, WordRules) {
  std::string path = scratch_dir() + "traced.nc";
  struct Case {
    int units;
    P point;
    double tool_z;
    char eor;
    std::vector<std::string> want;
  } cases[] = {
      // One point, blank EOR: six lines.
      {1000, {1.0f, 2.0f, -0.5f, 1}, 50.0, ' ',
       {"G92X0Y0Z50000", "G00X1000Y2000", "Z4500", "G01X1000Y2000Z-500", "G00Z50000", "X0Y0"}},
      // Truncated toward zero.
      {1000, {0.0019f, -0.0019f, 0.0f, 1}, 10.0, ' ',
       {"G92X0Y0Z10000", "G00X1Y-1", "Z5000", "G01X1Y-1Z0", "G00Z10000", "X0Y0"}},
      // Hundredths.
      {100, {1.0f, 2.0f, -0.5f, 1}, 20.0, ' ',
       {"G92X0Y0Z2000", "G00X100Y200", "Z450", "G01X100Y200Z-50", "G00Z2000", "X0Y0"}},
      // The retract follows the tool, not the points.
      {10000, {1.0f, 2.0f, -0.5f, 1}, 7.25, '%',
       {"%", "G92X0Y0Z72500", "G00X10000Y20000", "Z45000", "G01X10000Y20000Z-5000", "G00Z72500", "X0Y0", "%"}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(TRACED_PATH_WRITTEN, run_write_traced_path_nc(path.c_str(), record({c.point}), c.units, c.eor, c.tool_z, ""));
    EXPECT_EQ(lines(c.want), read_file(path)) << c.units;
  }
}

TEST(TracedPath, NothingIsWrittenWithoutPointsOrOverTheNcProgram) {
  std::string dir = scratch_dir();
  std::string path = dir + "traced.nc";
  EXPECT_EQ(TRACED_PATH_EMPTY, run_write_traced_path_nc(path.c_str(), record({}), 1000, '%', 50.0, nullptr));
  EXPECT_EQ(nullptr, fopen(path.c_str(), "rb"));
  // The selected NC program is never overwritten, whatever the separators and case.
  ASSERT_TRUE(write_file(dir + "prog.nc", "G01X1\n"));
  std::string other = dir + "PROG.NC";
  for (char& ch : other)
    if (ch == '/') ch = '\\';
  int r = run_write_traced_path_nc((dir + "prog.nc").c_str(), record({{1, 1, 1, 1}}), 1000, '%', 50.0, other.c_str());
  EXPECT_EQ(TRACED_PATH_IS_NC_PROGRAM, r);
  EXPECT_EQ("G01X1\n", read_file(dir + "prog.nc"));
  // A folder that does not exist: nothing is created.
  std::string bad = dir + "missing/traced.nc";
  EXPECT_EQ(TRACED_PATH_CANNOT_CREATE, run_write_traced_path_nc(bad.c_str(), record({{1, 1, 1, 1}}), 1000, '%', 50.0, nullptr));
  EXPECT_EQ(nullptr, fopen(bad.c_str(), "rb"));
}

#ifndef _WIN32
// rs274 prints every canonical move; the program coordinates of the feed and traverse moves.
struct Move {
  bool feed;
  double p[3];
};

std::vector<Move> rs274_moves(const std::string& program) {
  std::vector<Move> out;
  std::string data = test_data("nc/rs274/");
  std::string dir = scratch_dir();
  write_file(dir + "compare.var", read_file(data + "compare.var"));
  write_file(dir + "traced.ngc", program);
  std::string cmd = "cd '" + dir + "' && rs274 -t '" + data + "compare.tbl' -v compare.var -g traced.ngc < /dev/null 2>&1";
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return out;
  char line[1024];
  while (fgets(line, sizeof line, f)) {
    const char* c = strstr(line, "N..... ");
    if (!c) continue;
    c += 7;
    bool feed = !strncmp(c, "STRAIGHT_FEED(", 14), rapid = !strncmp(c, "STRAIGHT_TRAVERSE(", 18);
    if (!feed && !rapid) continue;
    Move m = {feed, {0, 0, 0}};
    if (sscanf(strchr(c, '(') + 1, "%lf, %lf, %lf", &m.p[0], &m.p[1], &m.p[2]) == 3) out.push_back(m);
  }
  pclose(f);
  return out;
}

TEST(TracedPath, Rs274ReadsTheRecordedPointsInOrder) {
  ASSERT_EQ(system("command -v rs274 >/dev/null 2>&1"), 0) << "rs274 (linuxcnc-uspace): scripts/setup.sh installs it";
  std::vector<P> pts = {{1.25f, 2.5f, -0.5f, 1}, {3.0f, 2.5f, -0.75f, 1}, {4.0f, 1.0f, -0.5f, 0},
                        {10.0f, 10.0f, 0.0f, 1}, {12.5f, 10.0f, -1.0f, 0}, {20.0f, 5.0f, -2.0f, 1}};
  std::string path = scratch_dir() + "traced.nc";
  const int units = 1000;
  ASSERT_EQ(TRACED_PATH_WRITTEN, run_write_traced_path_nc(path.c_str(), record(pts), units, '%', 50.0, nullptr));
  std::string text = read_file(path);
  // rs274 refuses G1 without a feed: give the first G01 one.
  size_t g1 = text.find("G01");
  ASSERT_NE(std::string::npos, g1);
  text.insert(g1 + 3, "F100");
  std::vector<Move> m = rs274_moves(text);
  // The moves the program must make, in program coordinates (the G92 line declares the tool's
  // place X0 Y0 Z50000): per stroke the rapid over its start and the approach 5 mm above it, a
  // retract first when the pen was lifted, then every point as a feed move; at the end the
  // retract and the return over X0 Y0.
  const double R = 50000;
  std::vector<Move> want;
  double last[3] = {0, 0, R};
  for (size_t i = 0; i < pts.size(); i++) {
    double x = (long)(pts[i].x * (float)units), y = (long)(pts[i].y * (float)units), z = (long)(pts[i].z * (float)units);
    if (i > 0 && pts[i - 1].pen == 0) want.push_back({false, {last[0], last[1], R}});
    if (i == 0 || pts[i - 1].pen == 0) {
      want.push_back({false, {x, y, R}});
      want.push_back({false, {x, y, z + 5.0 * units}});
    }
    want.push_back({true, {x, y, z}});
    last[0] = x, last[1] = y, last[2] = z;
  }
  want.push_back({false, {last[0], last[1], R}});
  want.push_back({false, {0, 0, R}});
  ASSERT_EQ(want.size(), m.size());
  for (size_t k = 0; k < want.size(); k++) {
    EXPECT_EQ(want[k].feed, m[k].feed) << k;
    for (int a = 0; a < 3; a++) EXPECT_NEAR(want[k].p[a], m[k].p[a], 1e-6) << k << " axis " << a;
  }
}
#endif

}  // namespace
