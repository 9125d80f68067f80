// batch_findings_test.cpp - unattended batch runs (-X6) of paldex.exe on the programs of
// tests/data/findings: what the run meets and goes on past leaves its line in paldex.log (a
// tool change to a tool the table lacks, an inch program), and the model saved is the machine's
// cut: the tool that stayed cuts on, the start point stands on the block's top corner under any
// work offset, a cycle given in G90 and repeated by a G91 block drills every hole. The models are
// read by a reader of the DMF layout of its own and checked against closed forms and against
// equivalent programs.
#include <gtest/gtest.h>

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
// 140 (0: float heights), the uniform flag (int32) at 152, the heights from 156.
struct Grid {
  int nx = 0, ny = 0;
  std::vector<float> h;
  float at(double x, double y, double pitch = 0.5) const {
    int ix = (int)(x / pitch + 0.5), iy = (int)(y / pitch + 0.5);
    return h[(size_t)iy * nx + ix];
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
  return true;
}

struct Batch {
  DWORD exit_code = 0xFFFFFFFF;
  std::string log;
  Grid grid;
  bool saved = false;
};

// The fixtures in a fresh folder (with the files the program calls beside it and the message
// file), the controller chosen as findings.ctl, and one -X6 run of the program on the block; the log and the model it
// saved.
Batch run_batch(const char* folder, const char* controller, const char* program,
                const char* block = "-D(100,100,30,0,0,0)", const std::vector<const char*>& beside = {}) {
  Batch b;
  std::string dir = bench_scratch(folder);
  std::vector<const char*> files = {"paldex.ini", "findings.ttl", "findings.mtl", program};
  files.insert(files.end(), beside.begin(), beside.end());
  for (const char* f : files)
    EXPECT_TRUE(CopyFileA((data_dir() + f).c_str(), (dir + "\\" + f).c_str(), FALSE)) << f;
  EXPECT_TRUE(CopyFileA((data_dir() + controller).c_str(), (dir + "\\findings.ctl").c_str(), FALSE));
  const char* mes = getenv("PALDEX_MES");  // the English interface: its texts in the log
  EXPECT_TRUE(mes && CopyFileA(mes, (dir + "\\paldex.mes").c_str(), FALSE));
  PROCESS_INFORMATION pi;
  if (!bench_start_batch(dir, std::string("-X6 ") + block + " " + program + " -O cut.dmf", &pi)) {
    ADD_FAILURE() << "cannot start " << bench_exe();
    return b;
  }
  bool ended = false;
  b.exit_code = bench_end_batch(&pi, 120000, &ended);
  if (!ended) ADD_FAILURE() << program << " did not end";
  b.log = bench_read_bytes(dir + "\\paldex.log");
  b.saved = read_grid(dir + "\\cut.dmf", &b.grid);
  return b;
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
      Batch b = run_batch(folder.c_str(), controller, c.program, block);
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
      {"a HEIDENHAIN M99 with no cycle", "heidenhain.ctl", "heidenhain_m99.nc", {}, 4,
       "(6) - Cycle Not Defined(6Line)", {}},
      {"an OSP RTS in the main program", "osp_memory.ctl", "osp_rts_main.nc", {}, 0,
       "NC line 5: RTS in the main program: passed over", {{30, 20, -1.0f}, {30, 30, 0.0f}}},
      {"an OSP CALL by name of a file with the memory run", "osp_memory.ctl", "osp_call_file.nc", {"OSUBA"}, 0,
       nullptr, {{30, 20, -1.0f}, {40, 30, -1.0f}, {30, 30, 0.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder = std::string("findings_missing_") + c.program;
    Batch b = run_batch(folder.c_str(), c.controller, c.program, block, c.beside);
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
