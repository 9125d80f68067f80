// Optimised NC output and cutting-monitoring data of the optimised-output run. The optimised
// program is read back by LinuxCNC's rs274 (an interpreter nobody here wrote) and run again
// through our own; the binary cutting data is read by a decoder written here from its layout.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runs/opt_output.h"
#include "runs/run_outputs.h"
#include "run_fixture.h"
#include "rs274_support.h"

namespace {

struct Canon {
  std::string call;  // TRAVERSE, FEED, ARC
  double end[3];
  double centre[2];  // arcs in G17
  double feed;
};

// The canonical moves of a program (in millimetres) as rs274 prints them.
std::vector<Canon> rs274_moves(const std::string& dir, const std::string& program_text) {
  std::vector<Canon> out;
#ifndef _WIN32
  std::string path = dir + "rs274_input.ngc";
  write_file(path, "G21 G90 G17\n" + program_text);
  std::string cmd = "cd '" + dir + "' && rs274 -g rs274_input.ngc < /dev/null 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char line[1024];
  double feed = 0.0;
  while (fgets(line, sizeof line, p)) {
    const char* call = strstr(line, "N..... ");
    if (!call) continue;
    call += 7;
    const char* args = strchr(call, '(');
    if (!args) continue;
    std::vector<double> v = rs274_numbers(args + 1);
    Canon c = {};
    if (!strncmp(call, "SET_FEED_RATE", 13) && !v.empty()) {
      feed = v[0];
      continue;
    }
    if (!strncmp(call, "STRAIGHT_TRAVERSE", 17) || !strncmp(call, "STRAIGHT_FEED", 13)) {
      c.call = call[9] == 'T' ? "TRAVERSE" : "FEED";
      for (int k = 0; k < 3; k++) c.end[k] = v[k];
    } else if (!strncmp(call, "ARC_FEED", 8)) {
      c.call = "ARC";
      c.end[0] = v[0], c.end[1] = v[1], c.end[2] = v[5];
      c.centre[0] = v[2], c.centre[1] = v[3];
    } else {
      continue;
    }
    c.feed = feed;
    out.push_back(c);
  }
  pclose(p);
#endif
  return out;
}

double distance_to_segment(const double* p, const double* a, const double* b) {
  double ab[3], ap[3], l2 = 0.0, t = 0.0;
  for (int k = 0; k < 3; k++) ab[k] = b[k] - a[k], ap[k] = p[k] - a[k], l2 += ab[k] * ab[k], t += ab[k] * ap[k];
  t = l2 > 0.0 ? std::max(0.0, std::min(1.0, t / l2)) : 0.0;
  double d = 0.0;
  for (int k = 0; k < 3; k++) d += (ap[k] - t * ab[k]) * (ap[k] - t * ab[k]);
  return std::sqrt(d);
}

}  // namespace

class OptOutput : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    optimise_into_scratch();
    // Tool 1: 200 mm/min above 5 mm² of load per mm, 400 above 2, else 800; plunges at 150.
    OptFeedEntry* t = &g_tool_table.opt_feeds[1];
    *t = OptFeedEntry();
    t->enabled[CUT_DIRECTION_MIXED] = 1;
    t->pair_count[CUT_DIRECTION_MIXED] = 2;
    float feeds[3] = {200, 400, 800}, loads[2] = {5.0f, 2.0f};
    for (int i = 0; i < 3; i++) t->feeds[CUT_DIRECTION_MIXED][i] = feeds[i];
    for (int i = 0; i < 2; i++) t->loads[CUT_DIRECTION_MIXED][i] = loads[i];
    t->enabled[CUT_DIRECTION_VERTICAL] = 1;
    t->pair_count[CUT_DIRECTION_VERTICAL] = 0;
    t->feeds[CUT_DIRECTION_VERTICAL][0] = 150;
    use_tool(1);
  }
  std::string optimised() { return lf_text(read_file(dir + "OPTNC.NC")); }
};

// Slots 1, 0.35 and 0.1 mm deep, an arc and a second plunge, over a flat top at 0.
static const char SLOTS[] =
    "G90 G00 X20. Y20. Z5.\n"
    "G01 Z-1. F300\n"
    "X60.\n"
    "G03 X80. Y40. I0. J20. F500\n"
    "G00 Z10.\n"
    "X20. Y60.\n"
    "G01 Z-0.35 F300\n"
    "X60.\n"
    "G00 Z10.\n"
    "X20. Y80.\n"
    "G01 Z-0.1 F300\n"
    "X60.\n"
    "G00 Z20.\n"
    "M30\n";

TEST_F(OptOutput, Rs274ReadsTheFeedPathTheEscapesAndTheChosenFeeds) {
  REQUIRE_RS274();
  program(SLOTS);
  run(RUN_COMMAND_OPTIMISE);
  std::string text = optimised();
  ASSERT_FALSE(text.empty());
  std::vector<Canon> src = rs274_moves(dir, SLOTS);
  std::vector<Canon> out = rs274_moves(dir, text);
  ASSERT_FALSE(out.empty()) << text;
  const double tol = 0.0015;  // one least increment and rs274's four decimals

  // Every feed end point of ours lies on the source's cutting path (its feed moves).
  std::vector<std::pair<std::vector<double>, std::vector<double>>> segments;
  double at[3] = {50, 50, 20};
  for (const Canon& c : src) {
    if (c.call == "FEED") segments.push_back({{at[0], at[1], at[2]}, {c.end[0], c.end[1], c.end[2]}});
    memcpy(at, c.end, sizeof at);
  }
  for (const Canon& c : out) {
    if (c.call != "FEED") continue;
    double best = 1e9;
    for (auto& s : segments) best = std::min(best, distance_to_segment(c.end, s.first.data(), s.second.data()));
    EXPECT_LT(best, tol) << "feed end " << c.end[0] << " " << c.end[1] << " " << c.end[2] << "\n" << text;
  }
  // Every source feed end point is reached by a feed or arc of ours, the arc with the same centre.
  for (const Canon& s : src) {
    if (s.call == "TRAVERSE") continue;
    bool found = false;
    for (const Canon& c : out) {
      if (c.call == "TRAVERSE") continue;
      double d = std::hypot(std::hypot(c.end[0] - s.end[0], c.end[1] - s.end[1]), c.end[2] - s.end[2]);
      if (d > tol) continue;
      if (s.call == "ARC") {
        EXPECT_EQ(c.call, "ARC");
        EXPECT_NEAR(c.centre[0], s.centre[0], tol);
        EXPECT_NEAR(c.centre[1], s.centre[1], tol);
      }
      found = true;
    }
    EXPECT_TRUE(found) << "source end " << s.end[0] << " " << s.end[1] << " " << s.end[2] << "\n" << text;
  }
  // Traverses that move in XY stay the escape height above the work top.
  double prev[3] = {50, 50, 20};
  for (const Canon& c : out) {
    bool xy = std::fabs(c.end[0] - prev[0]) > 1e-6 || std::fabs(c.end[1] - prev[1]) > 1e-6;
    if (c.call == "TRAVERSE" && xy) {
      EXPECT_GE(c.end[2], top + 3.0 - tol) << c.end[0] << " " << c.end[1];
    }
    memcpy(prev, c.end, sizeof prev);
  }
  // The feed along each slot follows its load: the feed move that ends each slot.
  struct Slot {
    double x, y, z;
    double feed;
  } slots[] = {{60, 20, -1, 200}, {60, 60, -0.35, 400}, {60, 80, -0.1, 800}, {20, 20, -1, 150}};
  for (const Slot& s : slots) {
    bool seen = false;
    for (const Canon& c : out)
      if (c.call == "FEED" && std::fabs(c.end[0] - s.x) < tol && std::fabs(c.end[1] - s.y) < tol &&
          std::fabs(c.end[2] - s.z) < tol) {
        EXPECT_EQ(c.feed, s.feed) << "slot ending at " << s.x << " " << s.y << "\n" << text;
        seen = true;
      }
    EXPECT_TRUE(seen) << s.x << " " << s.y;
  }
}

TEST_F(OptOutput, TheOptimisedProgramCutsTheSameModelAsTheSource) {
  program(SLOTS);
  run(RUN_COMMAND_OPTIMISE);
  std::vector<float> first(g_work.heights, g_work.heights + g_work.cell_count);
  double v1 = removed_volume();
  ASSERT_GT(v1, 100.0);
  ASSERT_TRUE(write_file(dir + "again.nc", read_file(dir + "OPTNC.NC")));
  make_block(201, 201, 0.5, 0.0);
  set_start(50.0, 50.0, 20.0);
  snprintf(g_nc_path, sizeof g_nc_path, "%s", (dir + "again.nc").c_str());
  run(RUN_COMMAND_RESULT);
  EXPECT_EQ(g_run.error_code, 0);
  double v2 = removed_volume();
  EXPECT_NEAR(v2, v1, v1 * 0.005);
  int differ = 0;
  for (uint32_t k = 0; k < g_work.cell_count; k++)
    if (std::fabs(g_work.heights[k] - first[k]) > 0.01f) differ++;
  EXPECT_LE(differ, (int)(g_work.cell_count / 1000)) << "cells cut differently";
}

TEST_F(OptOutput, WordsKeepTheFewestDecimalsOrIntegers) {
  struct Case {
    int decimal_mode, unit;
    long v;
    const char* out;
  } cases[] = {
      {DECIMAL_POINT_YES, 1000, 12340, "X12.34"}, {DECIMAL_POINT_YES, 1000, 12000, "X12.0"},
      {DECIMAL_POINT_YES, 1000, 5, "X0.005"},     {DECIMAL_POINT_YES, 1000, 0, "X0.0"},
      {DECIMAL_POINT_YES, 1000, -1500, "X-1.5"},  {DECIMAL_POINT_NORMAL, 100, 1234, "X12.34"},
      {DECIMAL_POINT_NORMAL, 100, 1230, "X12.3"}, {DECIMAL_POINT_YES, 10000, 12345, "X1.2345"},
      {DECIMAL_POINT_YES, 10000, 12300, "X1.23"}, {DECIMAL_POINT_NO, 1000, 12340, "X12340"},
      {DECIMAL_POINT_NO, 1000, 0, "X0"},          {DECIMAL_POINT_NO, 1000, 5, "X5"},
  };
  for (const Case& c : cases) {
    g_controller.decimal_point_mode = c.decimal_mode;
    g_controller.length_units = c.unit;
    g_opt_output.nc_output.f = fopen((dir + "words.txt").c_str(), "w+b");  // not the shared temporary folder
    ASSERT_NE(g_opt_output.nc_output.f, nullptr);
    run_write_nc_word("X", c.v);
    char buf[32] = {0};
    rewind(g_opt_output.nc_output.f);
    fgets(buf, sizeof buf, g_opt_output.nc_output.f);
    fclose(g_opt_output.nc_output.f);
    g_opt_output.nc_output.f = nullptr;
    EXPECT_STREQ(buf, c.out) << c.v << " unit " << c.unit;
  }
}

TEST_F(OptOutput, TheFirstMotionWritesEveryAxisAndALatheDoublesX) {
  set_start(0.0, 0.0, 20.0);
  program("G90 G00 X0. Y0. Z5.\nG01 Z-1. F300\nX10.\nG92 X0. Y0. Z0.\nG00 Z5.\nM30\n");
  g_run_output_settings.lathe = 1;
  run(RUN_COMMAND_OPTIMISE);
  std::string text = optimised();
  // Nothing was written before, so the machine is told X0 and Y0 even though they equal the
  // start; X words are diameters.
  EXPECT_NE(text.find("X0.0Y0.0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("X20.0"), std::string::npos) << text;  // X10 doubled
  // The moves before the G92 are written before it, its X doubled too.
  size_t g92 = text.find("G92X0.0Y0.0Z0.0\n");
  ASSERT_NE(g92, std::string::npos) << text;
  EXPECT_LT(text.find("X20.0"), g92);
}

TEST_F(OptOutput, AToolChangeLineIsFollowedByEveryAxisAgain) {
  program("G90 G00 X20. Y20. Z5.\nG01 Z-1. F300\nX30.\nG00 Z5.\nT2 M06\nG00 X30. Y20.\nG01 Z-1.\nX40.\nG00 Z20.\nM30\n");
  run(RUN_COMMAND_OPTIMISE);
  std::string text = optimised();
  size_t t = text.find("T02M06\n");
  ASSERT_NE(t, std::string::npos) << text;
  // X30 Y20 equal the position before the change, yet they are written after it.
  std::string after = text.substr(t);
  EXPECT_NE(after.find("X30.0Y20.0"), std::string::npos) << text;
}

TEST_F(OptOutput, PecksAreKeptInTheOptimisedProgram) {
  program("G90 G00 X50. Y50. Z10.\nG83 X50. Y50. Z-6. R1. Q2. F100\nG80\nG00 Z20.\nM30\n");
  run(RUN_COMMAND_OPTIMISE);
  std::string text = optimised();
  // The Z words in order: each peck goes deeper than the one before and the tool comes back
  // up between them; one plunge to -6 would be a single descent.
  std::vector<double> z;
  for (size_t p = text.find('Z'); p != std::string::npos; p = text.find('Z', p + 1)) z.push_back(atof(text.c_str() + p + 1));
  std::vector<double> depths;
  double deepest = 0.0;
  for (size_t i = 1; i + 1 < z.size(); i++)
    if (z[i] < z[i - 1] && z[i] <= z[i + 1] && z[i] < deepest) depths.push_back(z[i]), deepest = z[i];
  ASSERT_EQ(depths.size(), 4u) << text;  // from R 1 in 2 mm pecks: -1, -3, -5 and the bottom
  EXPECT_DOUBLE_EQ(depths[0], -1.0);
  EXPECT_DOUBLE_EQ(depths[3], -6.0);
}

TEST_F(OptOutput, NoOutputReplacesTheNcProgram) {
  program("G90 G00 X20. Y20. Z5.\nG01 Z-1. F300\nX30.\nM30\n", "prog.nc");
  std::string before = read_file(g_nc_path);
  RunOutputSettings* s = &g_run_output_settings;
  s->opt_nc_auto_name = 1;
  snprintf(s->opt_nc_suffix, sizeof s->opt_nc_suffix, "NC");
  run(RUN_COMMAND_OPTIMISE);
  EXPECT_EQ(read_file(g_nc_path), before);
  ASSERT_EQ(g_gui_double.boxes.size(), 1u);
  EXPECT_NE(g_gui_double.boxes[0].text.find("NC program itself"), std::string::npos);
  EXPECT_GT(removed_volume(), 0.0);  // the run itself went on
}

TEST_F(OptOutput, EscapeWidthDefaultsToThreePitches) {
  g_run_output_settings.escape_width = 0.0;
  g_work.pitch = 0.5;
  run_reset_output_state();
  EXPECT_DOUBLE_EQ(g_opt_output.escape_width, 1.5);
  g_run_output_settings.escape_width = 4.0;
  run_reset_output_state();
  EXPECT_DOUBLE_EQ(g_opt_output.escape_width, 4.0);
}

// ---- cutting-monitoring data ----

namespace {

struct DataRecord {
  int tool, line, kind;
  float x, y, z;
  int feed, direction;
  float load;
  int optimised_feed;
};

// Reads the binary form from its layout: the 12 header bytes, then flags and changed fields.
struct Decoder {
  const std::string& b;
  size_t at = 0;
  bool ok = true;
  explicit Decoder(const std::string& bytes) : b(bytes) {}
  uint32_t le(int n) {
    if (at + n > b.size()) {
      ok = false;
      return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < n; i++) v |= (uint32_t)(uint8_t)b[at + i] << (8 * i);
    at += n;
    return v;
  }
  float f32() {
    uint32_t u = le(4);
    float f;
    memcpy(&f, &u, 4);
    return f;
  }
};

std::vector<DataRecord> decode(const std::string& bytes, int start_tool) {
  std::vector<DataRecord> out;
  Decoder d(bytes);
  DataRecord r = {start_tool, 0, '\\', 0, 0, 0, 0, -1, 0.0f, 0};
  r.x = d.f32(), r.y = d.f32(), r.z = d.f32();
  while (d.ok && d.at < bytes.size()) {
    uint8_t f0 = (uint8_t)d.le(1), f1 = (uint8_t)d.le(1);
    if (f0 & 0x01) r.tool = (int16_t)d.le(2);
    if (f0 & 0x02) r.line = (int32_t)d.le(4);
    if (f0 & 0x04) r.kind = (uint8_t)d.le(1);
    if (f0 & 0x08) r.x = d.f32();
    if (f0 & 0x10) r.y = d.f32();
    if (f0 & 0x20) r.z = d.f32();
    if (f0 & 0x40) r.feed = (int32_t)d.le(4);
    if (f0 & 0x80) r.direction = (int8_t)d.le(1);
    if (f1 & 0x01) r.load = d.f32();
    if (f1 & 0x02) r.optimised_feed = (int32_t)d.le(4);
    EXPECT_EQ(f1 & ~0x03, 0);
    if (d.ok) out.push_back(r);
  }
  EXPECT_TRUE(d.ok) << "truncated record";
  return out;
}

// The text form's records: "N<line>(<k>)G<kind>X..Y..Z.." then "F<f>(<D><load>F<opt>)" or "(N)".
std::vector<DataRecord> parse_text(const std::string& text) {
  std::vector<DataRecord> out;
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find('\n', p);
    std::string l = text.substr(p, e - p);
    p = e == std::string::npos ? text.size() : e + 1;
    if (l.empty() || l[0] != 'N') continue;
    DataRecord r = {};
    int k = 0;
    char rest[128] = {0};
    if (l.find("NURBS") != std::string::npos) {
      EXPECT_EQ(6, sscanf(l.c_str(), "N%d(%d)NURBSX%fY%fZ%f%127s", &r.line, &k, &r.x, &r.y, &r.z, rest)) << l;
      r.kind = 0x84;
    } else {
      EXPECT_EQ(7, sscanf(l.c_str(), "N%d(%d)G%dX%fY%fZ%f%127s", &r.line, &k, &r.kind, &r.x, &r.y, &r.z, rest)) << l;
    }
    std::string tail = rest;
    if (tail == "(N)") {
      r.direction = -1;
    } else {
      char letter = 0;
      EXPECT_EQ(4, sscanf(tail.c_str(), "F%d(%c%fF%d)", &r.feed, &letter, &r.load, &r.optimised_feed)) << l;
      r.direction = (int)(strchr("AVUD", letter) - "AVUD");
    }
    out.push_back(r);
  }
  return out;
}

}  // namespace

static const char DATA_PROGRAM[] =
    "G90 G00 X20. Y20. Z5.\n"
    "G01 Z-1. F300\n"
    "X40.\n"
    "G92 X0. Y0. Z-1.\n"
    "G01 X10. Y0.\n"
    "G02 X20. Y0. I5. J0.\n"
    "G00 Z10.\n"
    "M30\n";

TEST_F(OptOutput, TextAndBinaryCuttingDataDescribeTheSameSteps) {
  g_run_output_settings.opt_nc = OPT_NC_NO;
  g_run_output_settings.cut_data = CUT_DATA_TEXT;
  program(DATA_PROGRAM);
  run(RUN_COMMAND_OPTIMISE);
  std::string text = lf_text(read_file(dir + "CUTDATA.TXT"));
  EXPECT_NE(text.find("G92X0.000000Y0.000000Z-1.000000\n"), std::string::npos);
  std::vector<DataRecord> t = parse_text(text);
  ASSERT_GT(t.size(), 20u);

  make_block(201, 201, 0.5, 0.0);
  set_start(50.0, 50.0, 20.0);
  g_run_output_settings.cut_data = CUT_DATA_BINARY;
  run(RUN_COMMAND_OPTIMISE);
  std::vector<DataRecord> b = decode(read_file(dir + "CUTDATA.BIN"), 1);
  ASSERT_EQ(b.size(), t.size());
  int cut = 0, air = 0;
  for (size_t i = 0; i < b.size(); i++) {
    SCOPED_TRACE("record " + std::to_string(i));
    EXPECT_EQ(b[i].tool, 1);
    EXPECT_EQ(b[i].line, t[i].line);
    EXPECT_EQ(b[i].kind, t[i].kind);
    EXPECT_NEAR(b[i].x, t[i].x, 1e-5);
    EXPECT_NEAR(b[i].y, t[i].y, 1e-5);
    EXPECT_NEAR(b[i].z, t[i].z, 1e-5);
    EXPECT_EQ(b[i].direction, t[i].direction);
    if (t[i].direction >= 0) {
      cut++;
      EXPECT_EQ(b[i].feed, t[i].feed);
      EXPECT_NEAR(b[i].load, t[i].load, 1e-4);
      EXPECT_EQ(b[i].optimised_feed, t[i].optimised_feed);
    } else {
      air++;
    }
  }
  EXPECT_GT(cut, 10);
  EXPECT_GT(air, 0);
  // The positions are those of the run: the slot at Y20 before the G92, after it the line and
  // the arc about (15, 0) in the new frame, the plunge and the floor at Z -1.
  bool before = false, line = false, arc = false;
  for (const DataRecord& r : b) {
    if (r.direction < 0) continue;
    EXPECT_LE(r.z, 1e-4f);  // the tip inside the material, never below the slot's floor
    EXPECT_GE(r.z, -1.0f - 1e-4f);
    if (std::fabs(r.y - 20.0f) < 1e-4 && r.x > 20.0f) before = true;
    if (r.kind == 1 && std::fabs(r.y) < 1e-4 && r.x > 0.0f && r.x <= 10.0f) line = true;
    if (r.kind == 2) {
      arc = true;
      EXPECT_NEAR(std::hypot(r.x - 15.0f, r.y), 5.0, 1e-3);
    }
  }
  EXPECT_TRUE(before && line && arc);
}

TEST_F(OptOutput, ABinaryFileStartsWithTheG92PointWhenItComesFirst) {
  g_run_output_settings.opt_nc = OPT_NC_NO;
  g_run_output_settings.cut_data = CUT_DATA_BINARY;
  program("G92 X1. Y2. Z30.\nG01 X11. F300\nM30\n");
  run(RUN_COMMAND_OPTIMISE);
  std::string bytes = read_file(dir + "CUTDATA.BIN");
  ASSERT_GE(bytes.size(), 14u);
  float head[3];
  memcpy(head, bytes.data(), 12);
  EXPECT_EQ(head[0], 1.0f);
  EXPECT_EQ(head[1], 2.0f);
  EXPECT_EQ(head[2], 30.0f);
  std::vector<DataRecord> b = decode(bytes, 1);
  ASSERT_FALSE(b.empty());
  EXPECT_NEAR(b.back().x, 11.0f, 1e-5);
  EXPECT_EQ(b.back().direction, -1);  // in the air
}

TEST_F(OptOutput, TheTextDataMarksToolChangesAndTheBinaryLoadCanBeTheTorque) {
  g_run_output_settings.opt_nc = OPT_NC_NO;
  g_run_output_settings.cut_data = CUT_DATA_TEXT;
  const char* nc = "G90 G00 X20. Y20. Z5.\nG01 Z-1. F300\nX40.\nG00 Z5.\nT4 M06\nG01 Z-1.\nX20.\nG00 Z20.\nM30\n";
  program(nc);
  run(RUN_COMMAND_OPTIMISE);
  std::string text = lf_text(read_file(dir + "CUTDATA.TXT"));
  size_t t = text.find("T04\n");
  ASSERT_NE(t, std::string::npos) << text;
  std::vector<DataRecord> txt = parse_text(text);
  // Torque as the load: the engine measures it and the binary form carries it, the text form
  // keeps the volume measure.
  make_block(201, 201, 0.5, 0.0);
  set_start(50.0, 50.0, 20.0);
  use_tool(1);
  g_cut_settings.run.torque = 1;
  g_run_output_settings.torque_load = 1;
  g_run_output_settings.cut_data = CUT_DATA_BINARY;
  run(RUN_COMMAND_OPTIMISE);
  std::vector<DataRecord> bin = decode(read_file(dir + "CUTDATA.BIN"), 1);
  ASSERT_EQ(bin.size(), txt.size());
  int differ = 0, tool4 = 0;
  for (size_t i = 0; i < bin.size(); i++) {
    if (bin[i].tool == 4) tool4++;
    if (txt[i].direction >= 0 && std::fabs(bin[i].load - txt[i].load) > 1e-3f) differ++;
  }
  EXPECT_GT(tool4, 0);   // the records after the change carry the new tool
  EXPECT_GT(differ, 0);  // torque, not the volume measure
  g_cut_settings.run.torque = 0;
}

TEST_F(OptOutput, FilesAskedToBeOpenedAreOpenedAtTheEndOfTheRun) {
  g_run_output_settings.opt_nc = OPT_NC_OPEN;
  g_run_output_settings.cut_data = CUT_DATA_BINARY_OPEN;
  program("G90 G00 X20. Y20. Z5.\nG01 Z-1. F300\nX30.\nM30\n");
  run(RUN_COMMAND_OPTIMISE);
  ASSERT_EQ(g_gui_double.shell_opened.size(), 2u);
  EXPECT_EQ(g_gui_double.shell_opened[0], dir + "OPTNC.NC");
  EXPECT_EQ(g_gui_double.shell_opened[1], dir + "CUTDATA.BIN");
  // Unattended, nothing is opened.
  g_gui_double.shell_opened.clear();
  g_run_batch.unattended = 1;
  make_block(201, 201, 0.5, 0.0);
  set_start(50.0, 50.0, 20.0);
  run(RUN_COMMAND_OPTIMISE);
  EXPECT_TRUE(g_gui_double.shell_opened.empty());
  EXPECT_FALSE(read_file(dir + "OPTNC.NC").empty());
  // With their programs named ([ExecEditor] EXEC_PROGRAM, EXEC_MON_EDITOR) they open in them.
  g_run_batch.unattended = 0;
  snprintf(g_run_output_settings.opt_nc_program, RUN_OUTPUT_PATH_SIZE, "%s", "my editor.exe");
  snprintf(g_run_output_settings.cut_data_program, RUN_OUTPUT_PATH_SIZE, "%s", "monitor");
  make_block(201, 201, 0.5, 0.0);
  set_start(50.0, 50.0, 20.0);
  run(RUN_COMMAND_OPTIMISE);
  EXPECT_TRUE(g_gui_double.shell_opened.empty());
  ASSERT_EQ(g_gui_double.opened_with.size(), 2u);
  EXPECT_EQ(g_gui_double.opened_with[0], "my editor.exe " + dir + "OPTNC.NC");
  EXPECT_EQ(g_gui_double.opened_with[1], "monitor " + dir + "CUTDATA.BIN");
  g_run_output_settings.opt_nc_program[0] = g_run_output_settings.cut_data_program[0] = 0;
}

// A NURBS curve as the first move: its steps are written as NURBS steps, and their load is
// measured over each step's own chord (there is no earlier step length to divide by).
TEST_F(OptOutput, NurbsStepsCarryTheirKindAndALoadOverTheirOwnChord) {
  g_run_output_settings.opt_nc = OPT_NC_NO;
  g_run_output_settings.cut_data = CUT_DATA_TEXT;
  g_work.move_pitch = 1.0;
  set_start(50.0, 50.0, -1.0);
  program("G90 G01 X50. Y50. Z-1. F100.\nG06.2 P2 K0. X50. Y50. Z-1.\nK0. X52.5 Y50.\nK1. X52.5 Y52.\nK2.\nK2.\nM30\n");
  run(RUN_COMMAND_OPTIMISE);
  std::string text = lf_text(read_file(dir + "CUTDATA.TXT"));
  std::vector<DataRecord> t = parse_text(text);
  int nurbs = 0;
  for (const DataRecord& r : t) {
    if (r.kind != 0x84) continue;
    nurbs++;
    ASSERT_GE(r.direction, 0) << text;
    EXPECT_TRUE(std::isfinite(r.load)) << text;
    // A slot 10 wide and 1 deep removes about 10 mm³ per mm of path; the first step also
    // clears the tool's own circle.
    EXPECT_GT(r.load, 5.0f) << text;
    EXPECT_LT(r.load, 100.0f) << text;
  }
  EXPECT_EQ(nurbs, 6) << text;
  g_run_output_settings.cut_data = CUT_DATA_BINARY;
  make_block(201, 201, 0.5, 0.0);
  g_work.move_pitch = 1.0;
  set_start(50.0, 50.0, -1.0);
  run(RUN_COMMAND_OPTIMISE);
  std::vector<DataRecord> b = decode(read_file(dir + "CUTDATA.BIN"), 1);
  int kinds = 0;
  for (const DataRecord& r : b) kinds += r.kind == 0x84;
  EXPECT_EQ(kinds, 6);
}

// Arcs are written about the centre the tool actually turns about (with the length offset
// and any rotation applied): the optimised program, which has neither of its own, cuts the same
// model as the source.
TEST_F(OptOutput, ArcsAreWrittenAboutTheirExecutedCentre) {
  g_controller.h_offsets[1] = 5.0f;
  const char* programs[] = {
      "G90 G68 X50. Y50. R90.\nG00 X60. Y40. Z5.\nG01 Z-1. F300\nG02 X80. Y60. I0. J20.\nG00 Z10.\nG69\nM30\n",
      "G90 G43 H01 G00 X40. Y50. Z5.\nG01 Z-6. F300\nG18 G02 X60. Z-6. I10. K0.\nG17 G00 Z10.\nM30\n",
  };
  for (const char* nc : programs) {
    SCOPED_TRACE(nc);
    make_block(201, 201, 0.5, 0.0);
    set_start(50.0, 50.0, 20.0);
    program(nc);
    run(RUN_COMMAND_OPTIMISE);
    std::vector<float> first(g_work.heights, g_work.heights + g_work.cell_count);
    double v1 = removed_volume();
    ASSERT_GT(v1, 50.0);
    std::string text = optimised();
    ASSERT_TRUE(text.find("G02") != std::string::npos || text.find("G03") != std::string::npos) << text;
    ASSERT_TRUE(write_file(dir + "again.nc", text));
    make_block(201, 201, 0.5, 0.0);
    set_start(50.0, 50.0, 20.0);
    snprintf(g_nc_path, sizeof g_nc_path, "%s", (dir + "again.nc").c_str());
    run(RUN_COMMAND_RESULT);
    EXPECT_EQ(g_run.error_code, 0) << text;
    EXPECT_NEAR(removed_volume(), v1, v1 * 0.01) << text;
    int differ = 0;
    for (uint32_t k = 0; k < g_work.cell_count; k++)
      if (std::fabs(g_work.heights[k] - first[k]) > 0.01f) differ++;
    EXPECT_LE(differ, 20) << text;
  }
}

// The feed of a step by the tool's OPT-F sub-table of its cut direction and its load.
TEST_F(OptOutput, TheFeedComesFromTheSubTableOfTheCutDirection) {
  OptFeedEntry* t = &g_active_tool.opt_feed;
  *t = OptFeedEntry();
  t->enabled[CUT_DIRECTION_MIXED] = 1;
  t->pair_count[CUT_DIRECTION_MIXED] = 2;
  float general[3] = {200, 400, 800}, loads[2] = {5.0f, 2.0f};
  memcpy(t->feeds[CUT_DIRECTION_MIXED], general, sizeof general);
  memcpy(t->loads[CUT_DIRECTION_MIXED], loads, sizeof loads);
  t->enabled[CUT_DIRECTION_UP] = 1;
  t->pair_count[CUT_DIRECTION_UP] = 1;
  t->feeds[CUT_DIRECTION_UP][0] = 300, t->feeds[CUT_DIRECTION_UP][1] = 900;
  t->loads[CUT_DIRECTION_UP][0] = 1.0f;
  t->enabled[CUT_DIRECTION_DOWN] = 0;  // falls back to the general table
  g_nc_move.feed = 555.0;
  struct Case {
    int direction;
    double area;
    int feed;
  } cases[] = {
      {CUT_DIRECTION_MIXED, 6.0, 200}, {CUT_DIRECTION_MIXED, 5.0, 400}, {CUT_DIRECTION_MIXED, 3.0, 400},
      {CUT_DIRECTION_MIXED, 0.5, 800}, {CUT_DIRECTION_UP, 1.5, 300},    {CUT_DIRECTION_UP, 0.5, 900},
      {CUT_DIRECTION_DOWN, 6.0, 200},  {CUT_DIRECTION_DOWN, 0.1, 800},  {CUT_NO_DIRECTION, 3.0, 400},
  };
  for (const Case& c : cases) {
    g_cut_result.direction = c.direction;
    g_run.step_area = c.area;
    EXPECT_EQ(run_lookup_opt_feed(), c.feed) << "direction " << c.direction << " area " << c.area;
  }
  t->pair_count[CUT_DIRECTION_UP] = 0;  // no thresholds: the first feed
  g_cut_result.direction = CUT_DIRECTION_UP;
  EXPECT_EQ(run_lookup_opt_feed(), 300);
  t->enabled[CUT_DIRECTION_MIXED] = t->enabled[CUT_DIRECTION_UP] = 0;
  EXPECT_EQ(run_lookup_opt_feed(), 555);  // no table: the programmed feed
}

// The feed of a step by move kind, block mode and the OPT-CUT / OPT-AIRCUT words.
TEST_F(OptOutput, TheStepFeedFollowsTheOptimiseWords) {
  OptFeedEntry* t = &g_active_tool.opt_feed;
  *t = OptFeedEntry();
  t->enabled[0] = 1;
  t->pair_count[0] = 0;
  t->feeds[0][0] = 700;
  g_active_tool.feed_min = 120.0f;
  g_active_tool.feed_max = 1500.0f;
  g_machine.max_feedrate[0] = 4000, g_machine.max_feedrate[1] = 6000, g_machine.max_feedrate[2] = 3000;
  g_cut_result.direction = 0;
  g_nc_move.feed = 333.0;
  struct Case {
    int kind, mode, opt_cut, opt_air, pending, feed;
  } cases[] = {
      {NC_RAPID, OPT_ESCAPE, OPT_CUT_OPTIMIZE, OPT_AIR_ESCAPE, OPT_NOTHING, 333},
      {NC_RAPID, OPT_FEED, OPT_CUT_NO, OPT_AIR_ESCAPE, OPT_FEED, 120},
      {NC_RAPID, OPT_FEED, OPT_CUT_OPTIMIZE, OPT_AIR_ESCAPE, OPT_ESCAPE, 120},
      {NC_RAPID, OPT_FEED, OPT_CUT_OPTIMIZE, OPT_AIR_ESCAPE, OPT_FEED, 700},
      {NC_LINEAR, OPT_ESCAPE, OPT_CUT_OPTIMIZE, OPT_AIR_MAXOPTF, OPT_NOTHING, 1500},
      {NC_LINEAR, OPT_ESCAPE, OPT_CUT_OPTIMIZE, OPT_AIR_MACHINE, OPT_NOTHING, 6000},
      {NC_LINEAR, OPT_ESCAPE, OPT_CUT_OPTIMIZE, OPT_AIR_ESCAPE, OPT_NOTHING, 333},
      {NC_LINEAR, OPT_FEED, OPT_CUT_OPTIMIZE, OPT_AIR_ESCAPE, OPT_ESCAPE, 120},
      {NC_LINEAR, OPT_FEED, OPT_CUT_OPTIMIZE, OPT_AIR_ESCAPE, OPT_FEED, 700},
      {NC_LINEAR, OPT_FEED, OPT_CUT_NO, OPT_AIR_ESCAPE, OPT_FEED, 333},
      {NC_ARC_CW, OPT_FEED, OPT_CUT_ESCAPE, OPT_AIR_ESCAPE, OPT_FEED, 333},
  };
  for (const Case& c : cases) {
    g_nc_move.kind = c.kind;
    g_run_output_settings.opt_cut = c.opt_cut;
    g_run_output_settings.opt_aircut = c.opt_air;
    g_opt_output.pending_mode = c.pending;
    EXPECT_EQ(run_choose_output_feed(c.mode), c.feed) << "kind " << c.kind << " mode " << c.mode << " cut "
                                                       << c.opt_cut << " air " << c.opt_air;
  }
  t->enabled[0] = 0;  // MAXOPTF without a general table: the largest machine feed
  g_nc_move.kind = NC_LINEAR;
  g_run_output_settings.opt_aircut = OPT_AIR_MAXOPTF;
  EXPECT_EQ(run_choose_output_feed(OPT_ESCAPE), 6000);
}

#ifndef _WIN32
// A file of the run that cannot be written whole (the disk fills while the cutting data grows)
// keeps the previous file byte for byte, is not opened, and the log names it; the other file
// is written; no scratch file is left.
TEST_F(OptOutput, AFileThatCannotBeWrittenWholeKeepsThePreviousOne) {
  g_run_output_settings.opt_nc = OPT_NC_OPEN;
  g_run_output_settings.cut_data = CUT_DATA_TEXT_OPEN;
  app_set_log_dir(dir.substr(0, dir.size() - 1).c_str());
  const std::string previous_nc = "%\nO0001(the previous program)\nM30\n%\n";
  const std::string previous_data = "N1(0001)G01X0.000000Y0.000000Z0.000000(N)\n";
  ASSERT_TRUE(write_file(dir + "OPTNC.NC", previous_nc));
  ASSERT_TRUE(write_file(dir + "CUTDATA.TXT", previous_data));
  program(SLOTS);
  limit_file_size(6000);  // more than the optimised program, less than the cutting data
  run(RUN_COMMAND_OPTIMISE);
  limit_file_size(-1);
  app_set_log_dir("");
  EXPECT_EQ(read_file(dir + "CUTDATA.TXT"), previous_data);
  std::string nc = optimised();
  EXPECT_NE(nc, previous_nc);
  EXPECT_NE(nc.find("M30"), std::string::npos) << nc;  // the whole program, to its end
  std::string log = read_file(dir + "paldex.log");
  EXPECT_NE(log.find(dir + "CUTDATA.TXT could not be written"), std::string::npos) << log;
  EXPECT_EQ(log.find("OPTNC.NC could not"), std::string::npos) << log;
  ASSERT_EQ(g_gui_double.shell_opened.size(), 1u);
  EXPECT_EQ(g_gui_double.shell_opened[0], dir + "OPTNC.NC");
  for (const std::string& name : folder_names(dir))
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  // The program put in place under the limit is the whole one: byte for byte what a run without
  // the limit writes (whose program rs274 reads above) on the same fresh block.
  make_block(201, 201, 0.5, 0.0);
  use_tool(1);
  set_start(50.0, 50.0, 20.0);
  run(RUN_COMMAND_OPTIMISE);
  EXPECT_EQ(optimised(), nc);
  EXPECT_NE(read_file(dir + "CUTDATA.TXT"), previous_data);
}
#endif
