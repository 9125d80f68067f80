// batch_findings_test.cpp - unattended batch runs (-X6) of paldex.exe on the programs of
// tests/data/findings: what the run meets and goes on past leaves its line in paldex.log (a
// tool change to a tool the table lacks, an inch program), and the model saved is the machine's
// cut: the tool that stayed cuts on, the start point stands on the block's top corner under any
// work offset, a cycle given in G90 and repeated by a G91 block drills every hole. The models are
// read by a reader of the DMF layout of its own and checked against closed forms and against
// equivalent programs. On the shipped examples: programs of other dialects refused by the
// example controller's character check and told without it, a run that cuts nothing, a length
// read in increments, an inch program in a run with its report.
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench.h"

namespace {

std::string data_dir(void) {
  const char* d = getenv("PALDEX_TEST_DATA");
  return std::string(d ? d : ".") + "\\findings\\";
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) n++;
  return n;
}

// A DMF of the grid, read from the file layout: nx and ny (int32) at 112, the Z unit (double) at
// 140 (0: float heights), the layer code (int32) at 148, the uniform flag (int32) at 152, the
// heights from 156, then with layer code 5 one attribute byte and one NC line (int32) a cell.
struct Grid {
  int nx = 0, ny = 0;
  std::vector<float> h;
  std::vector<int32_t> lines;
  size_t index(double x, double y, double pitch) const {
    int ix = (int)(x / pitch + 0.5), iy = (int)(y / pitch + 0.5);
    return (size_t)iy * nx + ix;
  }
  float at(double x, double y, double pitch = 0.5) const { return h[index(x, y, pitch)]; }
  int32_t line_at(double x, double y, double pitch = 0.5) const {
    return lines.empty() ? -1 : lines[index(x, y, pitch)];
  }
};

bool read_grid(const std::string& path, Grid* g) {
  std::string d = bench_read_bytes(path);
  if (d.size() < 160) return false;
  int32_t nx, ny, uniform;
  double unit;
  memcpy(&nx, &d[112], 4), memcpy(&ny, &d[116], 4), memcpy(&unit, &d[140], 8), memcpy(&uniform, &d[152], 4);
  if (nx <= 0 || ny <= 0 || unit != 0.0) return false;
  size_t cells = uniform ? 1 : (size_t)nx * ny;
  if (d.size() < 156 + 4 * cells) return false;
  g->nx = nx, g->ny = ny;
  g->h.resize((size_t)nx * ny);
  for (size_t k = 0; k < g->h.size(); k++) memcpy(&g->h[k], &d[156 + 4 * (uniform ? 0 : k)], 4);
  int32_t code;
  memcpy(&code, &d[148], 4);
  size_t lines_at = 156 + 5 * cells;
  if (code == 5 && !uniform && d.size() >= lines_at + 4 * cells) {
    g->lines.resize(cells);
    memcpy(g->lines.data(), &d[lines_at], 4 * cells);
  }
  return true;
}

struct Batch {
  DWORD exit_code = 0xFFFFFFFF;
  std::string log;
  Grid grid;
  bool saved = false;
};

// One batch run in dir with args, waited for: its exit code and the model it saved as cut.dmf.
// False (a failure added) when it could not start.
bool run_in(const std::string& dir, const std::string& args, const char* program, Batch* b) {
  PROCESS_INFORMATION pi;
  if (!bench_start_batch(dir, args, &pi)) {
    ADD_FAILURE() << "cannot start " << bench_exe();
    return false;
  }
  bool ended = false;
  b->exit_code = bench_end_batch(&pi, 120000, &ended);
  if (!ended) ADD_FAILURE() << program << " did not end";
  b->saved = read_grid(dir + "\\cut.dmf", &b->grid);
  return true;
}

// The fixtures in a fresh folder, the controller chosen as findings.ctl and the machine as
// findings.mtl, the files the program calls beside it, and one -X6 run of the program on the
// block; the log and the model it saved.
struct BatchSetup {
  const char* block = "-D(100,100,30,0,0,0)";
  const char* machine = "findings.mtl";
  std::vector<const char*> called;  // subprogram files the program calls
  const char* ini = "paldex.ini";   // copied as paldex.ini
  bool english = false;             // the message file beside: the log's texts in English
};

Batch run_batch_with(const char* folder, const char* controller, const char* program, const BatchSetup& setup) {
  Batch b;
  std::string dir = bench_scratch(folder);
  const char* block = setup.block;
  const char* machine = setup.machine;
  const std::vector<const char*>& called = setup.called;
  EXPECT_TRUE(CopyFileA((data_dir() + setup.ini).c_str(), (dir + "\\paldex.ini").c_str(), FALSE));
  std::vector<const char*> files = {"findings.ttl", program};
  files.insert(files.end(), called.begin(), called.end());
  for (const char* f : files)
    EXPECT_TRUE(CopyFileA((data_dir() + f).c_str(), (dir + "\\" + f).c_str(), FALSE)) << f;
  EXPECT_TRUE(CopyFileA((data_dir() + controller).c_str(), (dir + "\\findings.ctl").c_str(), FALSE));
  EXPECT_TRUE(CopyFileA((data_dir() + machine).c_str(), (dir + "\\findings.mtl").c_str(), FALSE));
  if (setup.english) {
    const char* mes = getenv("PALDEX_MES");
    EXPECT_TRUE(mes && CopyFileA(mes, (dir + "\\paldex.mes").c_str(), FALSE));
  }
  if (run_in(dir, std::string("-X6 ") + block + " " + program + " -O cut.dmf", program, &b))
    b.log = bench_read_bytes(dir + "\\paldex.log");
  return b;
}

Batch run_batch(const char* folder, const char* controller, const char* program,
                const char* block = "-D(100,100,30,0,0,0)", const char* machine = "findings.mtl") {
  BatchSetup setup;
  setup.block = block, setup.machine = machine;
  return run_batch_with(folder, controller, program, setup);
}

// "T0909 M06" with tools 1 to 5 in the table: tool 1 stays and cuts the rest, cell for cell
// as the program without the change; the log names the line and both tools, and the batch
// ends as a success.
TEST(BatchFindings, AToolNotInTheTableIsLoggedAndTheToolInTheSpindleCutsOn) {
  Batch missing = run_batch("findings_tool_missing", "g54_z0.ctl", "tool_missing.nc");
  Batch kept = run_batch("findings_tool_kept", "g54_z0.ctl", "tool_kept.nc");
  Batch changed = run_batch("findings_tool_changed", "g54_z0.ctl", "tool_changed.nc");
  for (const Batch* b : {&missing, &kept, &changed}) {
    EXPECT_EQ(0u, b->exit_code) << b->log;
    ASSERT_TRUE(b->saved) << b->log;
  }
  EXPECT_EQ(1u, count_of(missing.log, "NC line 6: tool 9 is not in the tool table; tool 1 stays in the spindle"))
      << missing.log;
  EXPECT_EQ(0u, count_of(kept.log, "not in the tool table")) << kept.log;
  EXPECT_EQ(0u, count_of(changed.log, "not in the tool table")) << changed.log;
  EXPECT_TRUE(missing.grid.h == kept.grid.h);
  // The comparison bites: the D6 of a real change cuts a narrower slot after line 6.
  EXPECT_FALSE(changed.grid.h == kept.grid.h);
  EXPECT_FLOAT_EQ(28.0f, missing.grid.at(80.0, 40.0));
  EXPECT_FLOAT_EQ(28.0f, missing.grid.at(84.5, 40.0));  // 4.5 from the path: inside the D10
  EXPECT_FLOAT_EQ(30.0f, changed.grid.at(84.5, 40.0));  // outside the D6
}

// Programs of the OSP and HEIDENHAIN dialects as their users write them, with PRE READ 0 and
// 10, cut by the D10 (tool 1) unless the program changes it: each height is the closed form of
// the tool's disc at the programmed points.
TEST(BatchFindings, DialectProgramsCutWhatTheyProgram) {
  struct Point {
    double x, y;
    float height;
  };
  struct Case {
    const char* name;
    const char* controller;
    const char* machine;
    const char* program;
    std::vector<Point> points;
  } cases[] = {
      // NCYL on a positioning block outside the cycle leaves both holes (D10, 5 deep).
      {"osp_ncyl", "osp", "findings.mtl", "osp_ncyl.nc",
       {{20, 20, 25}, {40, 20, 25}, {20, 24.5, 25}, {30, 20, 30}, {50, 30, 30}}},
      // "I40 J40" on its own block, then "G02 X50 Y40": the full ring from radius 5 to 15.
      {"hh_circle", "heidenhain", "findings.mtl", "hh_circle.nc",
       {{40, 40, 30}, {40, 44, 30}, {30, 40, 28}, {40, 50, 28}, {40, 30, 28}, {54, 40, 28}, {40, 26, 28},
        {56, 40, 30}}},
      // M99 drills at (20,20) only: 32 - 2 - 5 = 25; the blocks after it make no holes.
      {"hh_m99", "heidenhain", "findings.mtl", "hh_m99.nc",
       {{20, 20, 25}, {40, 20, 30}, {60, 20, 30}}},
      // TOOL CALL 2 on a changer that waits for M06: the D6 cuts the slot, 3 from the path.
      {"hh_tool_call", "heidenhain", "wait.mtl", "hh_tool_call.nc",
       {{25, 20, 28}, {25, 22.5, 28}, {25, 23.5, 30}, {25, 16.5, 30}}},
      // G04 X5 dwells at the bottom of the plunge: no slot towards X5.
      {"hh_dwell", "heidenhain", "findings.mtl", "hh_dwell.nc", {{20, 20, 28}, {14, 20, 30}, {10, 20, 30}}},
      // G51 I2 J3 about (0,0): the plunge programmed at (10,10) comes down at (20,30).
      {"osp_scale", "osp", "findings.mtl", "osp_scale.nc", {{20, 30, 28}, {10, 10, 30}, {20, 20, 30}}},
  };
  for (const Case& c : cases)
    for (const char* pre_read : {"", "_pr10"}) {
      std::string controller = std::string(c.controller) + pre_read + ".ctl";
      std::string folder = std::string("findings_") + c.name + pre_read;
      SCOPED_TRACE(folder);
      Batch b = run_batch(folder.c_str(), controller.c_str(), c.program, "-D(100,100,30,0,0,0)", c.machine);
      EXPECT_EQ(0u, b.exit_code) << b.log;
      ASSERT_TRUE(b.saved) << b.log;
      for (const Point& p : c.points) EXPECT_FLOAT_EQ(p.height, b.grid.at(p.x, p.y)) << p.x << "," << p.y;
    }
}

// A program written for another dialect is cut as this controller reads it, and the log names
// each code and word the controller's dialect passes over and another dialect reads, apiece
// with its first line, once per run (a batch makes several passes over the program): a NORMAL
// program under the OSP controller (G54, G43 H1), the simple mill example whose first line is a
// ";" comment, a HEIDENHAIN one under the NORMAL controller (TOOL CALL requests no tool: the D10
// cuts on), rotation, data setting and mirror under OSP, polar words under NORMAL and HEIDENHAIN.
// An angle and a scale factor without a decimal point are named as read in increments. A program
// that uses none of them logs none of these lines.
TEST(BatchFindings, EveryWordOfAnotherDialectIsLoggedWithItsLine) {
  struct Case {
    const char* folder;
    const char* controller;
    const char* program;
    std::vector<const char*> told;
    bool slot;  // the program cuts the D10 slot along Y20 at Z28
  } cases[] = {
      {"findings_normal_under_osp", "osp.ctl", "normal_under_osp.nc",
       {"NC line 1: G54 is a word of another dialect; the OSP controller ignores it",
        "NC line 2: G43 is a word of another dialect; the OSP controller ignores it"},
       true},
      {"findings_simple_mill_under_osp", "osp.ctl", "simple_mill.nc",
       {"NC line 1: ; is a word of another dialect; the OSP controller ignores it",
        "NC line 2: G54 is a word of another dialect; the OSP controller ignores it",
        "NC line 3: G43 is a word of another dialect; the OSP controller ignores it"},
       true},
      {"findings_heidenhain_under_normal", "g54_z0.ctl", "heidenhain_under_normal.nc",
       {"NC line 1: TOOL CALL is a word of another dialect; the NORMAL controller ignores it",
        "NC line 4: ; is a word of another dialect; the NORMAL controller ignores it"},
       true},
      {"findings_osp_probes", "osp.ctl", "osp_probes.nc",
       {"NC line 2: G68 is a word of another dialect; the OSP controller ignores it",
        "NC line 3: G10 is a word of another dialect; the OSP controller ignores it",
        "NC line 4: G51.1 is a word of another dialect; the OSP controller ignores it"},
       false},
      {"findings_normal_probes", "normal_as_written.ctl", "normal_probes.nc",
       {"NC line 2: G16 is a word of another dialect; the NORMAL controller ignores it",
        "NC line 4: G15 is a word of another dialect; the NORMAL controller ignores it",
        "NC line 5: G11 is a word of another dialect; the NORMAL controller ignores it",
        "NC line 6: R45 has no decimal point and is read in increments of 1/1000 degree: 0.045 degrees "
        "(angles are read so under every DECIMAL POINT setting)",
        "NC line 8: P2 has no decimal point and is read in increments of 1/1000: a scale factor of 0.002 "
        "(scale factors are read so under every DECIMAL POINT setting)"},
       false},
      {"findings_hh_polar", "heidenhain.ctl", "hh_polar.nc",
       {"NC line 3: G11 is not read by the HEIDENHAIN controller: passed over"}, false},
      {"findings_normal_clean", "normal_as_written.ctl", "normal_clean.nc", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    Batch b = run_batch(c.folder, c.controller, c.program);
    EXPECT_EQ(0u, b.exit_code) << b.log;
    size_t named = count_of(b.log, "another dialect") + count_of(b.log, "is not read by the") +
                   count_of(b.log, "has no decimal point");
    EXPECT_EQ(c.told.size(), named) << b.log;
    for (const char* line : c.told) EXPECT_EQ(1u, count_of(b.log, line)) << line << b.log;
    ASSERT_TRUE(b.saved) << b.log;
    if (!c.slot) continue;
    EXPECT_FLOAT_EQ(28.0f, b.grid.at(25.0, 24.5));  // 4.5 from the path: the D10 of tool 1
    EXPECT_FLOAT_EQ(30.0f, b.grid.at(25.0, 25.5));
  }
}

// A cut on a block that also calls a subprogram: the cells it cuts keep that block's line (the
// model saved with its line layer), as a NORMAL M98 <name> and an OSP CALL write it, with
// PRE READ 0 and 10.
TEST(BatchFindings, TheMoveOfACallingBlockKeepsItsLine) {
  struct Case {
    const char* folder;
    const char* controller;
    const char* program;
    const char* called;
    int line;
  } cases[] = {
      {"findings_line_call", "g54_z0.ctl", "line_call.nc", "LINESUB", 5},
      {"findings_osp_line_call", "osp.ctl", "osp_line_call.nc", "OLINESUB", 4},
      {"findings_osp_line_call_pr10", "osp_pr10.ctl", "osp_line_call.nc", "OLINESUB", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    BatchSetup setup;
    setup.called = {c.called};
    setup.ini = "paldex_lines.ini";
    Batch b = run_batch_with(c.folder, c.controller, c.program, setup);
    EXPECT_EQ(0u, b.exit_code) << b.log;
    ASSERT_TRUE(b.saved) << b.log;
    ASSERT_FALSE(b.grid.lines.empty()) << "no line layer";
    for (double x : {5.0, 20.0, 45.0}) {
      EXPECT_FLOAT_EQ(28.0f, b.grid.at(x, 50.0)) << x;  // the slot of the calling block
      EXPECT_EQ(c.line, b.grid.line_at(x, 50.0)) << x;
    }
    EXPECT_EQ(0, b.grid.line_at(50.0, 80.0));  // never cut
  }
}

// G20 is told once, at its first block, and the numbers stay millimetres: the slot is 30 long
// and 1 deep, as written.
TEST(BatchFindings, AnInchProgramIsLoggedOnceAndCutAsWritten) {
  Batch b = run_batch("findings_inch", "g54_z0.ctl", "inch.nc");
  EXPECT_EQ(0u, b.exit_code) << b.log;
  EXPECT_EQ(1u, count_of(b.log, "G20")) << b.log;
  EXPECT_EQ(1u, count_of(b.log, "NC line 2: G20 selects inch; the program's numbers are read as millimetres")) << b.log;
  ASSERT_TRUE(b.saved) << b.log;
  EXPECT_FLOAT_EQ(29.0f, b.grid.at(10.0, 20.0));
  EXPECT_FLOAT_EQ(29.0f, b.grid.at(40.0, 20.0));
  EXPECT_FLOAT_EQ(30.0f, b.grid.at(46.0, 20.0));
  EXPECT_FLOAT_EQ(30.0f, b.grid.at(25.0, 26.0));
}

// The same incremental slot from the start point under G54 Z0 and Z-10: 5 deep at the block's
// corner both times, cell for cell the same.
TEST(BatchFindings, TheStartPointIsTheBlocksTopCornerUnderAnyWorkOffset) {
  Batch zero = run_batch("findings_start_z0", "g54_z0.ctl", "start_slot.nc");
  Batch low = run_batch("findings_start_zm10", "g54_zm10.ctl", "start_slot.nc");
  for (const Batch* b : {&zero, &low}) {
    EXPECT_EQ(0u, b->exit_code) << b->log;
    ASSERT_TRUE(b->saved) << b->log;
    EXPECT_FLOAT_EQ(25.0f, b->grid.at(0.0, 0.0));
    EXPECT_FLOAT_EQ(25.0f, b->grid.at(20.0, 15.0));
    EXPECT_FLOAT_EQ(30.0f, b->grid.at(30.0, 0.0));
    EXPECT_FLOAT_EQ(30.0f, b->grid.at(20.0, 40.0));
  }
  EXPECT_TRUE(zero.grid.h == low.grid.h);
}

// "G53 G00 Z50." first, as real programs start: from the block's top it meets nothing, with the
// work origin below machine zero on a block at 0..30, and on a block below machine zero.
TEST(BatchFindings, ASafeRetractFromTheStartPointMeetsNothing) {
  struct Case {
    const char* folder;
    const char* controller;
    const char* block;
    float top;
  } cases[] = {
      {"findings_retract_zm10", "g54_zm10.ctl", "-D(100,100,30,0,0,0)", 30.0f},
      {"findings_retract_zm70", "g54_zm70.ctl", "-D(100,100,-70,0,0,-100)", -70.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    Batch b = run_batch(c.folder, c.controller, "start_retract.nc", c.block);
    EXPECT_EQ(0u, b.exit_code) << b.log;
    EXPECT_EQ(0u, count_of(b.log, "interference")) << b.log;
    ASSERT_TRUE(b.saved) << b.log;
    for (size_t k = 0; k < b.grid.h.size(); k++) ASSERT_EQ(c.top, b.grid.h[k]) << k;
  }
}

// "G81 X10. Y50. Z27. R32." in G90, then "G91 X12. L6": seven holes 12 apart, 3 deep, each a
// D10 disc, nothing between them.
TEST(BatchFindings, AnIncrementalRepeatDrillsEveryHole) {
  Batch b = run_batch("findings_cycle", "g54_z0.ctl", "cycle_repeat.nc");
  EXPECT_EQ(0u, b.exit_code) << b.log;
  ASSERT_TRUE(b.saved) << b.log;
  int cut = 0;
  for (float h : b.grid.h) {
    if (h == 30.0f) continue;
    EXPECT_FLOAT_EQ(27.0f, h);
    cut++;
  }
  for (int k = 0; k < 7; k++) {
    double x = 10.0 + 12.0 * k;
    EXPECT_FLOAT_EQ(27.0f, b.grid.at(x, 50.0)) << x;
    EXPECT_FLOAT_EQ(30.0f, b.grid.at(x + 6.0, 50.0)) << x;
  }
  double disc = 3.14159265358979 * 25.0 / 0.25;  // cells of one hole
  EXPECT_NEAR(cut / 7.0, disc, 0.1 * disc);
}

// ---- the shipped examples ----

std::string shipped_examples(void) {
  const char* d = getenv("PALDEX_SHIPPED_EXAMPLES");
  return d ? d : ".";
}

const char* const k_example_block = "-D(100,100,-250,0,0,-280)";

// The shipped example folder (settings, definitions, report template, message file) in a fresh
// folder with the program; controller: "" the shipped one, else the file of that name written
// beside it. One -X6 -VA run; the log (CRs dropped), the model, the report.
struct ExampleBatch : Batch {
  std::string report;
};

ExampleBatch run_example(const char* folder, const char* program, const std::string& text,
                         const std::string& controller = "", const std::string& controller_text = "",
                         const char* run = "-X6") {
  ExampleBatch b;
  std::string dir = bench_scratch(folder);
  for (const char* f : {"paldex.ini", "atc.ttl", "zezuv.ctl", "zivar.mtl", "verify_form.def"})
    EXPECT_TRUE(CopyFileA((shipped_examples() + "\\" + f).c_str(), (dir + "\\" + f).c_str(), FALSE)) << f;
  EXPECT_TRUE(CopyFileA(getenv("PALDEX_MES"), (dir + "\\paldex.mes").c_str(), FALSE));
  EXPECT_TRUE(bench_write_text(dir + "\\" + program, text));
  std::string args = std::string(run) + " -VA " + k_example_block + " " + program + " -O cut.dmf";
  if (!controller.empty()) {
    EXPECT_TRUE(bench_write_text(dir + "\\" + controller, controller_text));
    args = "-C " + controller + " " + args;
  }
  if (!run_in(dir, args, program, &b)) return b;
  b.log = bench_read_text(dir + "\\paldex.log");
  b.report = bench_read_text(dir + "\\verify.txt");
  return b;
}

// The shipped controller without its CHECK CHAR line: the scan passes over what it does not know.
std::string controller_without_check(void) {
  std::string out;
  std::string text = bench_read_text(shipped_examples() + "\\zezuv.ctl");
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
    if (line.compare(0, 10, "CHECK CHAR") != 0) out += line;
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

bool all_cells_at(const Grid& g, float top) {
  for (float h : g.h)
    if (h != top) return false;
  return true;
}

// Programs in another dialect's syntax: lower case (an interpreter's canned-cycle test), LinuxCNC
// named parameters, bracket expressions. The shipped controller refuses each at its first line
// (exit 4, "Invalid Character" in paldex.log, nothing saved). Without its CHECK CHAR line each
// runs to its end (exit 0) as before, the block stays uncut, and the log says once how many
// characters were not read (counted by hand: every letter the dialect does not read and every
// sign that is no part of a number) with the first line, and that the run made no cutting move.
TEST(BatchFindings, WhatTheScanDoesNotReadIsRefusedOrTold) {
  struct Case {
    const char* name;
    const char* program;
    int unread;               // characters not read, counted by hand
    const char* first_line;   // the text of line 1
    const char* bad;          // the refused character and its column, as the log writes them
  } cases[] = {
      {"lower", "g0 x10. y10. z5.\ng1 z-2. f100.\nx40.\nm30\n", 9, "g0 x10. y10. z5.", "(1) - 1\"g\" - Invalid Character!"},
      // #: 1, depth: 5, =: 1 on line 1; the Z value's #: 1 and depth: 5 on line 3.
      {"named", "#<depth> = -2.\nG0 X10. Y10. Z5.\nG1 Z#<depth> F100.\nX40.\nM30\n", 13, "#<depth> = -2.",
       "(1) - 1\"#\" - Invalid Character!"},
      // [ * ] on line 1, [ ] on line 2.
      {"brackets", "G0 X[2*5.] Y10. Z5.\nG1 Z[0-2.] F100.\nX40.\nM30\n", 5, "G0 X[2*5.] Y10. Z5.",
       "(1) - 5\"[\" - Invalid Character!"},
  };
  const std::string plain = controller_without_check();
  ASSERT_EQ(std::string::npos, plain.find("CHECK CHAR"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string program = std::string(c.name) + ".nc";
    ExampleBatch refused = run_example((std::string("scan_refused_") + c.name).c_str(), program.c_str(), c.program);
    EXPECT_EQ(4u, refused.exit_code) << refused.log;
    EXPECT_EQ(1u, count_of(refused.log, c.bad)) << refused.log;
    EXPECT_FALSE(refused.saved);
    ExampleBatch told = run_example((std::string("scan_told_") + c.name).c_str(), program.c_str(), c.program,
                                    "plain.ctl", plain);
    EXPECT_EQ(0u, told.exit_code) << told.log;
    std::string line = "NC: " + std::to_string(c.unread) +
                       " characters not read (lower case, unknown letters or signs); the first in line 1: " +
                       c.first_line + "\n";
    EXPECT_EQ(1u, count_of(told.log, line)) << told.log;
    EXPECT_EQ(1u, count_of(told.log, "not read")) << told.log;
    EXPECT_EQ(1u, count_of(told.log, "The run made no cutting move: the work was not cut.")) << told.log;
    ASSERT_TRUE(told.saved) << told.log;
    EXPECT_TRUE(all_cells_at(told.grid, -250.0f));
  }
}

// What a run that reads every word says of itself: the bundled sample cuts and says nothing of
// the kind; a program whose moves all stay above the block says that it made no cutting move,
// in the normal and the high-speed run, and the batch ends as a success with the uncut block
// saved.
TEST(BatchFindings, ARunThatCutsNothingSaysSo) {
  ExampleBatch sample = run_example("cut_sample", "sample.nc",
                                    bench_read_text(shipped_examples() + "\\sample.nc"));
  EXPECT_EQ(0u, sample.exit_code) << sample.log;
  for (const char* what : {"not read", "no cutting move", "increments", "Invalid"})
    EXPECT_EQ(0u, count_of(sample.log, what)) << what << "\n" << sample.log;
  ASSERT_TRUE(sample.saved) << sample.log;
  EXPECT_FALSE(all_cells_at(sample.grid, -250.0f));
  for (const char* run : {"-X6", "-X6f"}) {
    SCOPED_TRACE(run);
    ExampleBatch air = run_example(run[3] ? "cut_air_fast" : "cut_air", "air.nc",
                                   "G0 X10. Y10. Z5.\nG1 Z2. F100.\nX40.\nG0 Z50.\nM30\n", "", "", run);
    EXPECT_EQ(0u, air.exit_code) << air.log;
    EXPECT_EQ(1u, count_of(air.log, "The run made no cutting move: the work was not cut.")) << air.log;
    EXPECT_EQ(0u, count_of(air.log, "not read")) << air.log;
    ASSERT_TRUE(air.saved) << air.log;
    EXPECT_TRUE(all_cells_at(air.grid, -250.0f));
  }
  ExampleBatch fast = run_example("cut_sample_fast", "sample.nc", bench_read_text(shipped_examples() + "\\sample.nc"),
                                  "", "", "-X6f");
  EXPECT_EQ(0u, fast.exit_code) << fast.log;
  EXPECT_EQ(0u, count_of(fast.log, "no cutting move")) << fast.log;
}

// "G1 Z-2 X40" with the shipped Fanuc-style controller: 0.002 and 0.040 mm, as that control reads
// it. From program X10 Y10 Z5 the ball R5 (tool 1) descends to X0.04 Z-0.002 (machine 25.04 35):
// only its end cuts, the cell at machine X25 0.04 from its axis to 0.002 - (5 - sqrt(25 - 0.04²))
// below the top; program X40 (machine 65) is untouched. The log tells the first such value once,
// with its line, through the run and the report.
TEST(BatchFindings, ALengthReadInIncrementsIsTold) {
  ExampleBatch b = run_example("increments", "incr.nc", "G0 X10. Y10. Z5.\nG1 Z-2 X40 F100.\nG0 Z50.\nM30\n");
  EXPECT_EQ(0u, b.exit_code) << b.log;
  EXPECT_EQ(1u, count_of(b.log, "NC line 2: Z-2 has no decimal point and is read in increments of 1/1000 mm: "
                                "-0.002 mm (DECIMAL POINT NORMAL reads lengths as written)\n"))
      << b.log;
  EXPECT_EQ(1u, count_of(b.log, "increments")) << b.log;
  ASSERT_TRUE(b.saved) << b.log;
  double depth = 0.002 - (5.0 - sqrt(25.0 - 0.04 * 0.04));
  EXPECT_NEAR(-250.0 - depth, b.grid.at(25.0, 35.0), 5e-5);
  EXPECT_EQ(-250.0f, b.grid.at(65.0, 35.0));
  EXPECT_EQ(-250.0f, b.grid.at(35.0, 35.0));
  // An arc written for a control that reads X30 as 30 mm: here its end and centre are 0.030 and
  // 0.010 mm, the radii differ and the run stops with the arc error (exit 4); the log says why.
  ExampleBatch arc = run_example("increments_arc", "arc.nc", "G0 X10. Y10. Z5.\nG1 Z-1. F100.\nG2 X30 Y10 I10\nM30\n");
  EXPECT_EQ(4u, arc.exit_code) << arc.log;
  EXPECT_EQ(1u, count_of(arc.log, "G02/G03 IJK Error")) << arc.log;
  EXPECT_EQ(1u, count_of(arc.log, "NC line 3: X30 has no decimal point and is read in increments of 1/1000 mm: 0.03 mm"))
      << arc.log;
}

// An inch program in one -X6 -VA run (the run and the report's check pass read it both): the G20
// line is written once. The report labels the volume by its sign: the change of the work,
// negative for what the run removed.
TEST(BatchFindings, TheInchLineIsWrittenOnceAndTheReportSignsTheVolume) {
  ExampleBatch b = run_example("inch_report", "inch.nc", "G20\nG0 X10. Y10. Z5.\nG1 Z-1. F100.\nX40.\nG0 Z50.\nM30\n");
  EXPECT_EQ(0u, b.exit_code) << b.log;
  EXPECT_EQ(1u, count_of(b.log, "NC line 1: G20 selects inch")) << b.log;
  EXPECT_EQ(1u, count_of(b.log, "G20")) << b.log;
  size_t at = b.report.find("Volume change (- removed)");
  ASSERT_NE(std::string::npos, at) << b.report;
  size_t colon = b.report.find(':', at);
  ASSERT_NE(std::string::npos, colon);
  double volume = atof(b.report.c_str() + colon + 1);
  EXPECT_LT(volume, -1.0) << b.report.substr(at, 80);
  EXPECT_EQ(std::string::npos, b.report.find("Removed volume")) << b.report;
}

// A run in English (the message file beside), for the texts of the NC errors in the log.
Batch run_batch_english(const char* folder, const char* controller, const char* program,
                        const char* block, const std::vector<const char*>& called = {}) {
  BatchSetup setup;
  setup.block = block, setup.called = called, setup.english = true;
  return run_batch_with(folder, controller, program, setup);
}

// The block's G90 or G91 governs all its words, wherever it stands, with and without look-ahead,
// on a block whose top is Z0 (G54 Z0):
//   dist_repeat.nc: G81 at (30, 40) in G90 with Z-3. R2., then "X10. Y0. R2. G91 L3": holes at
//     (40, 40), (50, 40) and (60, 40) besides the first, none at (10, 0);
//   dist_cycle.nc: after a G91 block, "G82 G90 X40. Y50. R2. Z-3.": one hole 3 deep at (40, 50).
// Each hole is a D10 disc 3 deep, nothing else is cut, and both controllers cut cell for cell
// the same.
TEST(BatchFindings, TheBlocksDistanceModeGovernsEveryWordOfItsCycleBlock) {
  const char* block = "-D(100,100,0,0,0,-30)";
  struct Case {
    const char* program;
    std::vector<std::pair<double, double>> holes;
  } cases[] = {
      {"dist_repeat.nc", {{30, 40}, {40, 40}, {50, 40}, {60, 40}}},
      {"dist_cycle.nc", {{40, 50}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    std::vector<float> first;
    for (const char* controller : {"g54_z0.ctl", "g54_z0_preread.ctl"}) {
      SCOPED_TRACE(controller);
      std::string folder = std::string("findings_distance_") + c.program + "_" + controller;
      Batch b = run_batch_english(folder.c_str(), controller, c.program, block);
      EXPECT_EQ(0u, b.exit_code) << b.log;
      ASSERT_TRUE(b.saved) << b.log;
      int cut = 0;
      for (float h : b.grid.h) {
        if (h == 0.0f) continue;
        EXPECT_FLOAT_EQ(-3.0f, h);
        cut++;
      }
      for (const auto& hole : c.holes) {
        EXPECT_FLOAT_EQ(-3.0f, b.grid.at(hole.first, hole.second)) << hole.first << "," << hole.second;
        EXPECT_FLOAT_EQ(0.0f, b.grid.at(hole.first, hole.second + 6.0)) << hole.first << "," << hole.second;
      }
      EXPECT_FLOAT_EQ(0.0f, b.grid.at(10.0, 0.0));
      double disc = 3.14159265358979 * 25.0 / 0.25;  // cells of one hole
      EXPECT_NEAR(cut / (double)c.holes.size(), disc, 0.1 * disc);
      if (first.empty()) first = b.grid.h;
      else EXPECT_TRUE(first == b.grid.h);
    }
  }
}

// A program the run cannot find ends the batch with exit code 4 and the log line naming the line
// of the call, where the machine would alarm; nothing is saved. An OSP return in the main
// program is passed over with its line logged, and an OSP call by name with the memory run
// runs the file of that name: the slot goes from (20, 20) along X to 40 in the subprogram, then
// along Y to 40, not across.
TEST(BatchFindings, AProgramTheRunCannotFindEndsItWithAnNcErrorAtTheCall) {
  const char* block = "-D(100,100,0,0,0,-30)";
  struct Spot {
    double x, y;
    float h;
  };
  struct Case {
    const char* name;
    const char* controller;
    const char* program;
    std::vector<const char*> beside;
    DWORD exit_code;
    const char* line;  // the log's text
    std::vector<Spot> spots;  // of the model saved
  } cases[] = {
      {"a number not in the index", "g54_z0_memory.ctl", "sub_not_indexed.nc", {}, 4,
       "(7) - Program Not Found(7Line)", {}},
      {"an OSP CALL of no program", "osp_memory.ctl", "osp_call_missing.nc", {}, 4,
       "(6) - Program Not Found(6Line)", {}},
      {"a HEIDENHAIN M99 with no cycle", "heidenhain_calls.ctl", "heidenhain_m99.nc", {}, 4,
       "(6) - Cycle Not Defined(6Line)", {}},
      {"an OSP RTS in the main program", "osp_memory.ctl", "osp_rts_main.nc", {}, 0,
       "NC line 5: RTS in the main program: passed over", {{30, 20, -1.0f}, {30, 30, 0.0f}}},
      {"an OSP CALL by name of a file with the memory run", "osp_memory.ctl", "osp_call_file.nc", {"OSUBA"}, 0,
       nullptr, {{30, 20, -1.0f}, {40, 30, -1.0f}, {30, 30, 0.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder = std::string("findings_missing_") + c.program;
    Batch b = run_batch_english(folder.c_str(), c.controller, c.program, block, c.beside);
    EXPECT_EQ(c.exit_code, b.exit_code) << b.log;
    if (c.line) {
      EXPECT_EQ(1u, count_of(b.log, c.line)) << b.log;
    }
    if (c.exit_code != 0) {
      EXPECT_NE(std::string::npos, b.log.find("exit code 4; nothing was saved")) << b.log;
      EXPECT_FALSE(b.saved);
      continue;
    }
    ASSERT_TRUE(b.saved) << b.log;
    for (const Spot& p : c.spots) EXPECT_FLOAT_EQ(p.h, b.grid.at(p.x, p.y)) << p.x << "," << p.y;
  }
}

}  // namespace
