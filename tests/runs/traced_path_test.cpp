// Tests of the traced-path NC output: the program text byte for byte, the word rules, the
// refusals, and LinuxCNC's rs274 reading the program back.
#include <gtest/gtest.h>

#include <algorithm>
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

const double* tool(double x, double y, double z) {
  static double t[3];
  t[0] = x, t[1] = y, t[2] = z;
  return t;
}

std::string lines(const std::vector<std::string>& l) {
  std::string s;
  for (const auto& x : l) s += x + "\r\n";
  return s;
}

TEST(TracedPath, TheWorkedExampleByteForByte) {
  std::string path = scratch_dir() + "traced.nc";
  StrokeRecord* s = record({{1.0f, 2.0f, -0.5f, 1}, {3.0f, 2.0f, -0.5f, 0}, {10.0f, 10.0f, 0.0f, 1}});
  ASSERT_EQ(TRACED_PATH_WRITTEN, run_write_traced_path_nc(path.c_str(), s, 1000, '%', tool(0, 0, 50.0), nullptr));
  EXPECT_EQ(lines({"%", "G92X0Y0Z50000", "G00X1000Y2000", "Z4500", "G01X1000Y2000Z-500", "X3000Y2000Z-500",
                   "G00Z50000", "X10000Y10000", "Z5000", "G01X10000Y10000Z0", "G00Z50000", "X0Y0", "%"}),
            read_file(path));
}

TEST(TracedPath, WordRules) {
  std::string path = scratch_dir() + "traced.nc";
  struct Case {
    int units;
    P point;
    double tool[3];
    char eor;
    std::vector<std::string> want;
  } cases[] = {
      // One point, blank EOR: six lines.
      {1000, {1.0f, 2.0f, -0.5f, 1}, {0, 0, 50.0}, ' ',
       {"G92X0Y0Z50000", "G00X1000Y2000", "Z4500", "G01X1000Y2000Z-500", "G00Z50000", "X0Y0"}},
      // Truncated toward zero.
      {1000, {0.0019f, -0.0019f, 0.0f, 1}, {0, 0, 10.0}, ' ',
       {"G92X0Y0Z10000", "G00X1Y-1", "Z5000", "G01X1Y-1Z0", "G00Z10000", "X0Y0"}},
      // Hundredths.
      {100, {1.0f, 2.0f, -0.5f, 1}, {0, 0, 20.0}, ' ',
       {"G92X0Y0Z2000", "G00X100Y200", "Z450", "G01X100Y200Z-50", "G00Z2000", "X0Y0"}},
      // The retract follows the tool, not the points, while the tool stands above them.
      {10000, {1.0f, 2.0f, -0.5f, 1}, {0, 0, 7.25}, '%',
       {"%", "G92X0Y0Z72500", "G00X10000Y20000", "Z45000", "G01X10000Y20000Z-5000", "G00Z72500", "X0Y0", "%"}},
      // The tool's place is declared in the points' work coordinates, and the program ends over it.
      {1000, {1.0f, 2.0f, -0.5f, 1}, {10.5, -2.25, 50.0}, ' ',
       {"G92X10500Y-2250Z50000", "G00X1000Y2000", "Z4500", "G01X1000Y2000Z-500", "G00Z50000", "X10500Y-2250"}},
      // A tool below the approach: it rises to 5 mm above the point before any move across.
      {1000, {1.0f, 2.0f, 3.0f, 1}, {0, 0, 1.0}, ' ',
       {"G92X0Y0Z1000", "G00Z8000", "X1000Y2000", "Z8000", "G01X1000Y2000Z3000", "G00Z8000", "X0Y0"}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(TRACED_PATH_WRITTEN, run_write_traced_path_nc(path.c_str(), record({c.point}), c.units, c.eor, c.tool, ""));
    EXPECT_EQ(lines(c.want), read_file(path)) << c.units;
  }
}

TEST(TracedPath, NothingIsWrittenWithoutPointsOrOverTheNcProgram) {
  std::string dir = scratch_dir();
  std::string path = dir + "traced.nc";
  EXPECT_EQ(TRACED_PATH_EMPTY, run_write_traced_path_nc(path.c_str(), record({}), 1000, '%', tool(0, 0, 50.0), nullptr));
  EXPECT_EQ(nullptr, fopen(path.c_str(), "rb"));
  // The selected NC program is never overwritten, whatever the separators and case.
  ASSERT_TRUE(write_file(dir + "prog.nc", "G01X1\n"));
  std::string other = dir + "PROG.NC";
  for (char& ch : other)
    if (ch == '/') ch = '\\';
  int r = run_write_traced_path_nc((dir + "prog.nc").c_str(), record({{1, 1, 1, 1}}), 1000, '%', tool(0, 0, 50.0), other.c_str());
  EXPECT_EQ(TRACED_PATH_IS_NC_PROGRAM, r);
  EXPECT_EQ("G01X1\n", read_file(dir + "prog.nc"));
  // A folder that does not exist: nothing is created.
  std::string bad = dir + "missing/traced.nc";
  EXPECT_EQ(TRACED_PATH_CANNOT_CREATE, run_write_traced_path_nc(bad.c_str(), record({{1, 1, 1, 1}}), 1000, '%', tool(0, 0, 50.0), nullptr));
  EXPECT_EQ(nullptr, fopen(bad.c_str(), "rb"));
}

#ifndef _WIN32
// rs274 prints every canonical move; the program coordinates of the feed and traverse moves.
struct Move {
  bool feed;
  double p[3];
};

// The G92 offset rs274 last set: it starts at 0, so the declared position is minus the offset.
double g_rs274_g92[3];

std::vector<Move> rs274_moves(const std::string& program) {
  std::vector<Move> out;
  g_rs274_g92[0] = g_rs274_g92[1] = g_rs274_g92[2] = 0;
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
    if (!strncmp(c, "SET_G92_OFFSET(", 15)) sscanf(c + 15, "%lf, %lf, %lf", &g_rs274_g92[0], &g_rs274_g92[1], &g_rs274_g92[2]);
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
  ASSERT_EQ(TRACED_PATH_WRITTEN, run_write_traced_path_nc(path.c_str(), record(pts), units, '%', tool(0, 0, 50.0), nullptr));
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

// The program read back lies in one frame: the G92 line declares the tool where it stands among
// the traced points (their work coordinates), the feed moves are the points, every rapid move
// across runs at least 5 mm above the highest point (so above every point, whatever the tool's
// height), every approach ends 5 mm above the point it feeds to, and the program ends over the
// tool's place. The first case is the example block's: the tool at Z 30 of its work coordinates
// while the welded surface lies near Z 99.
TEST(TracedPath, Rs274FindsOneFrameAndEveryRetractAboveThePoints) {
  ASSERT_EQ(system("command -v rs274 >/dev/null 2>&1"), 0) << "rs274 (linuxcnc-uspace): scripts/setup.sh installs it";
  struct Case {
    double tool[3];
    std::vector<P> pts;
  } cases[] = {
      {{0, 0, 30.0},
       {{40.0f, 40.0f, 98.5f, 1}, {45.0f, 40.0f, 99.0f, 1}, {50.0f, 42.5f, 98.75f, 0}, {60.0f, 60.0f, 99.0f, 1},
        {62.0f, 61.0f, 99.0f, 0}, {10.0f, 70.0f, 98.5f, 1}}},
      {{12.5, -7.25, 150.0}, {{1.25f, 2.5f, -0.5f, 1}, {3.0f, 2.5f, -0.75f, 0}, {20.0f, 5.0f, 2.0f, 1}}},
      {{-5.0, 5.0, 4.0}, {{1.0f, 1.0f, 0.0f, 1}, {2.0f, 1.0f, 1.0f, 0}, {8.0f, 8.0f, -3.0f, 1}, {9.0f, 8.0f, -3.0f, 0}}},
  };
  const int units = 1000;
  const double approach = 5.0 * units;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool[2]);
    std::string path = scratch_dir() + "traced.nc";
    ASSERT_EQ(TRACED_PATH_WRITTEN, run_write_traced_path_nc(path.c_str(), record(c.pts), units, '%', c.tool, nullptr));
    std::string text = read_file(path);
    size_t g1 = text.find("G01");
    ASSERT_NE(std::string::npos, g1);
    text.insert(g1 + 3, "F100");  // rs274 refuses G1 without a feed
    std::vector<Move> m = rs274_moves(text);
    double at[3], tool[3], top = -1e300;
    for (int a = 0; a < 3; a++) {
      at[a] = tool[a] = (double)(long)(c.tool[a] * units);
      EXPECT_EQ(-g_rs274_g92[a], tool[a]) << "the declared tool position, axis " << a;
    }
    for (const P& p : c.pts) top = std::max(top, (double)(long)(p.z * (float)units));
    size_t next_point = 0;
    ASSERT_GE(m.size(), c.pts.size() + 2);
    for (size_t k = 0; k < m.size(); k++) {
      const Move& v = m[k];
      if (v.feed) {
        ASSERT_LT(next_point, c.pts.size());
        const P& p = c.pts[next_point++];
        EXPECT_EQ(v.p[0], (double)(long)(p.x * (float)units)) << k;
        EXPECT_EQ(v.p[1], (double)(long)(p.y * (float)units)) << k;
        EXPECT_EQ(v.p[2], (double)(long)(p.z * (float)units)) << k;
      } else if (v.p[0] != at[0] || v.p[1] != at[1]) {
        // A rapid move across: level, and clear of every point by the approach height.
        EXPECT_EQ(v.p[2], at[2]) << k;
        EXPECT_GE(v.p[2], top + approach) << k;
      } else if (v.p[2] < at[2]) {
        // The approach: 5 mm above the point the next move feeds to.
        ASSERT_LT(k + 1, m.size());
        EXPECT_TRUE(m[k + 1].feed) << k;
        EXPECT_EQ(v.p[2], m[k + 1].p[2] + approach) << k;
      } else {
        EXPECT_GE(v.p[2], top + approach) << k;  // a retract
      }
      memcpy(at, v.p, sizeof at);
    }
    EXPECT_EQ(next_point, c.pts.size());
    EXPECT_EQ(at[0], tool[0]);
    EXPECT_EQ(at[1], tool[1]);
    EXPECT_GE(at[2], std::max(tool[2], top + approach));
  }
}
#endif

}  // namespace

#ifndef _WIN32
// A disk that fills while the program is written: the previous file of that name keeps its bytes
// and no scratch file is left.
TEST(TracedPath, AProgramThatCannotBeWrittenWholeKeepsThePreviousFile) {
  std::string dir = scratch_dir(), path = dir + "traced.nc";
  const std::string previous = "%\r\nthe previous traced program\r\n%\r\n";
  ASSERT_TRUE(write_file(path, previous));
  std::vector<P> pts;
  for (int i = 0; i < 400; i++) pts.push_back({(float)i, (float)(i % 7), -1.0f, 1});
  limit_file_size(2000);  // less than the program
  int r = run_write_traced_path_nc(path.c_str(), record(pts), 1000, '%', tool(0, 0, 50.0), nullptr);
  limit_file_size(-1);
  EXPECT_EQ(r, TRACED_PATH_CANNOT_CREATE);
  EXPECT_EQ(read_file(path), previous);
  EXPECT_EQ(folder_names(dir), std::vector<std::string>{"traced.nc"});
}
#endif
