// The sweep kernel on the worker pool: a script of whole moves of every case (level lines along X
// and Y and oblique, ramps, plunges, XY and vertical arcs) gives, for every slice count, the
// result of the kernel on the calling thread bit for bit: heights, attributes, line numbers,
// screen points, and each move's flags, rectangle, contact record and stop cell.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cutting/cut_internal.h"
#include "tests/cutting/cut_fixture.h"
#include "tests/cutting/result_record.h"
#include "tests/cutting/sweep_fixture.h"

namespace {

using sx::arc;
using sx::line;

const double TOP = 10.0;

struct ScriptResult {
  std::vector<rr::CallRecord> moves;
  rr::GridRecord grid;
};

// STOPPING: the holder check stops (neighbour marks and contacts beyond the cutting radius), a
// skip run with a view (screen points, rectangle, stop cell). CUTTING: the holder cuts (painted
// cells), a result run. BATCH: no view, no stop cell: the moves without marks take the plain cell
// update. FULL: BATCH outside batch mode, with a stop cell no move reaches, so that every move
// takes the full cell update.
enum Variant { STOPPING = 0, CUTTING = 1, BATCH = 2, FULL = 3 };
const int32_t UNREACHED_CELL = 230;  // (23, 0): one of the few cells no move reaches

struct Script {
  int variant;
  int line = 10;
  ScriptResult out;

  void sweep(CutSweepMove m, int paint = 0) {
    int run = variant == STOPPING ? fx::SKIP_RUN : fx::RESULT_RUN;
    CutStepRequest r = fx::request(m.end, m.kind <= 1 ? m.kind : CUT_MOVE_LINEAR, run);
    r.executed_line = line++;
    r.read_ahead_line = line % 7 == 0;  // now and then a read-ahead line (negative numbers)
    r.block_stop = paint;               // the radius-offset alarm marks around every cut cell
    g_cut_result.stop_hit = 0;
    g_cut_stop_cell.hit = 0;
    int rc = cut_sweep_move(&r, &m);
    if (g_cut_result.work_state == WORK_MODIFIED) work_set_modified();
    out.moves.push_back(rr::take_call(rc));
  }
};

fx::ToolSpec ball_with_holder(void) {
  fx::ToolSpec t;
  t.kind = TOOL_KIND_BALL;
  t.d = 10.0;
  t.r = 5.0;
  t.stick_out = 3.0;
  t.holder_count = 1;
  t.holder_d[0] = 16.0;
  t.holder_len[0] = 20.0;
  return t;
}

ScriptResult run_script(int slices, int variant) {
  fx::reset_engine();
  g_tool_settings.high_speed_run = 1;
  g_controller.radius_check_paint = 1;
  g_cut_settings.run.rapid_mode = RAPID_CHECK_STOP;
  g_cut_settings.run.arbor_mode = variant == STOPPING ? ARBOR_CHECK_STOP : ARBOR_CHECK_CUT;
  g_cut_settings.run.batch = variant == BATCH;
  if (variant == STOPPING || variant == CUTTING) {
    g_cut_view.project = fx::project;
    g_cut_view.decimation_step = 3;
  }
  EXPECT_TRUE(fx::make_grid(241, 221, 0.1, TOP, 0, 1));
  if (variant == STOPPING || variant == CUTTING) g_cut_stop_cell.cell_index = 150 * 241 + 60;
  if (variant == FULL) g_cut_stop_cell.cell_index = UNREACHED_CELL;
  fx::start_pool(slices);
  Script s{variant};

  fx::set_tool(ball_with_holder());
  // Arcs: Z-X (rows) and Y-Z (columns) half arcs, XY arcs (rows).
  const double cz[3] = {12, 11, TOP - 2.5};
  s.sweep(arc(3, 2, 0, 1, cz, 8, -fx::PI / 2, fx::PI, 11.05));
  const double cc[3] = {12, 11, TOP - 2.8 + 8};
  s.sweep(arc(3, 1, 2, 0, cc, 8, fx::PI, fx::PI, 12.05), 1);
  s.sweep(arc(2, 2, 0, 1, cc, 8, -fx::PI / 2, fx::PI, 6.02));
  const double c[3] = {12, 11, 0};
  s.sweep(arc(3, 0, 1, 2, c, 6, 0.3, fx::PI / 2, TOP - 3));
  s.sweep(arc(2, 0, 1, 2, c, 6.5, 1.0, 2 * fx::PI, TOP - 3.5), 1);
  s.sweep(arc(3, 0, 1, 2, c, 3, 0.7, 1.2 * fx::PI, TOP - 3.2));
  // Ramps and a plunge of the ball: along X (rows), along Y (columns), oblique.
  s.sweep(line(2, 12, TOP + 0.5, 20, 12, TOP - 3.7));
  s.sweep(line(20, 14, TOP - 3.9, 3, 14, TOP - 0.5), 1);
  s.sweep(line(12, 2, TOP, 12, 20, TOP - 4.1));
  s.sweep(line(15.07, 20, TOP - 4.2, 15.07, 4, TOP - 0.3), 1);
  s.sweep(line(4, 5, TOP, 19, 16, TOP - 4.3, CUT_MOVE_RAPID));
  s.sweep(line(19, 18, TOP - 4.4, 5, 6, TOP));
  s.sweep(line(11, 11, TOP + 3, 11, 11, TOP - 4.5));
  // Level lines: along X as rapids (neighbour marks of the rapid check), along Y (the kernel
  // scans columns), oblique; deep enough for the holder below the top.
  s.sweep(line(2, 5, TOP - 4.6, 21, 5, TOP - 4.6, CUT_MOVE_RAPID));
  s.sweep(line(21, 5.03, TOP - 4.7, 3, 5.03, TOP - 4.7), 1);
  s.sweep(line(18, 19, TOP - 4.8, 18, 3, TOP - 4.8), 1);
  s.sweep(line(6, 2, TOP - 4.9, 6, 20, TOP - 4.9));
  s.sweep(line(9, 2, TOP - 5, 9, 19, TOP - 5, CUT_MOVE_RAPID));
  s.sweep(line(3, 3, TOP - 5.1, 20, 16, TOP - 5.1));
  s.sweep(line(20, 3, TOP - 5.2, 4, 18.3, TOP - 5.2, CUT_MOVE_RAPID));
  // Leaving the block.
  s.sweep(line(14, 14, TOP - 5.3, 32, 26, TOP - 5.3, CUT_MOVE_RAPID));

  fx::ToolSpec bull;
  bull.kind = TOOL_KIND_BULL;
  bull.d = 8.0;
  bull.r = 1.5;
  fx::set_tool(bull);
  s.sweep(line(1, 9, TOP - 5.4, 23, 9, TOP - 5.4, CUT_MOVE_RAPID));
  s.sweep(line(4, 21, TOP - 5.5, 4, 1, TOP - 5.5), 1);
  s.sweep(arc(3, 0, 1, 2, c, 5, -1.0, 1.5 * fx::PI, TOP - 5.6), 1);

  fx::ToolSpec flat;
  flat.kind = TOOL_KIND_FLAT;
  flat.d = 6.0;
  flat.r = 0.0;
  fx::set_tool(flat);
  s.sweep(line(2, 17, TOP - 5.7, 22, 17.3, TOP - 5.7), 1);
  s.sweep(line(16, 1, TOP - 5.8, 16, 21, TOP - 5.8, CUT_MOVE_RAPID));

  fx::stop_pool();
  s.out.grid = rr::take_grid();
  g_cut_view.project = nullptr;
  return s.out;
}

class CutSweepPool : public ::testing::TestWithParam<int> {};

TEST_P(CutSweepPool, EverySliceCountGivesTheOneThreadResultBitForBit) {
  int variant = GetParam();
  ScriptResult base = run_script(0, variant);
  // The script really cuts, marks and finds what it is meant to.
  int cut = 0, arbor = 0, stops = 0, contacts = 0;
  for (const rr::CallRecord& m : base.moves) {
    cut += m.r.cut;
    arbor += m.r.hit_arbor;
    stops += m.stop_hit;
    contacts += m.r.contact != 0;
  }
  EXPECT_EQ(contacts, 0);  // the sweep never reports a contact state
  EXPECT_EQ(cut, (int)base.moves.size());
  int painted = 0, negative = 0, lowered = 0;
  const rr::GridRecord& g = base.grid;
  for (size_t k = 0; k < g.heights.size(); k++) {
    painted += (g.attrs[k] & CELL_PAINTED) != 0;
    negative += g.lines[k] < 0;
    lowered += g.heights[k] < (float)TOP;
  }
  EXPECT_GT(painted, 1000);
  EXPECT_GT(negative, 100);
  EXPECT_GT(lowered, 20000);
  if (variant == STOPPING) {
    EXPECT_GT(arbor, 0);
    EXPECT_GT(stops, 0);
    int projected = 0;
    for (int16_t p : g.points) projected += p != 0;
    EXPECT_GT(projected, 20000);
  }
  for (int slices : {1, 2, 3, 4, 7, 15}) {
    ScriptResult other = run_script(slices, variant);
    rr::expect_same_calls(base.moves, other.moves, slices);
    rr::expect_same_grid(base.grid, other.grid, slices, 241);
  }
}

INSTANTIATE_TEST_SUITE_P(Checks, CutSweepPool, ::testing::Values(STOPPING, CUTTING, BATCH));

// The plain cell update of a batch run leaves heights, attributes, line numbers and each move's
// record as the full update does, on the calling thread and on the pool.
TEST(CutSweepPoolPlain, PlainCellUpdateGivesTheFullUpdatesResultBitForBit) {
  for (int slices : {0, 4}) {
    ScriptResult full = run_script(slices, FULL);
    ASSERT_EQ(full.grid.heights[UNREACHED_CELL], (float)TOP) << "the stop cell was cut";
    ScriptResult plain = run_script(slices, BATCH);
    rr::expect_same_calls(full.moves, plain.moves, slices);
    rr::expect_same_grid(full.grid, plain.grid, slices, 241);
  }
}

// The tip height at the start of move k of a pass: two moves' ends at one height, then another.
double raster_z(int pass, int k) { return TOP - 1.0 - 0.15 * ((k / 2 + pass) % 3); }

// Raster passes: many short moves over the same rows (ramps down and up, level lines), forward
// and back, three passes side by side, with and without the plain cell update. Move after move
// over the same lines the pool keeps its chunks; the result is the one-thread result bit for bit.
ScriptResult raster_passes(int slices, int variant) {
  fx::reset_engine();
  g_tool_settings.high_speed_run = 1;
  g_cut_settings.run.arbor_mode = ARBOR_CHECK_CUT;
  g_cut_settings.run.batch = variant == BATCH;
  EXPECT_TRUE(fx::make_grid(241, 221, 0.1, TOP, 0, 1));
  if (variant == CUTTING) {
    g_cut_view.project = fx::project;
    g_cut_view.decimation_step = 3;
    g_cut_stop_cell.cell_index = 95 * 241 + 100;
  }
  fx::start_pool(slices);
  Script s{variant};
  fx::set_tool(ball_with_holder());
  for (int pass = 0; pass < 3; pass++) {
    double y = 9.0 + 0.5 * pass;
    for (int k = 0; k < 30; k++) {
      double x0 = 3.0 + 0.5 * k, x1 = x0 + 0.5;
      if (pass == 1) x0 = 21.0 - x0, x1 = 21.0 - x1;
      s.sweep(line(x0, y, raster_z(pass, k), x1, y, raster_z(pass, k + 1)));
    }
  }
  fx::stop_pool();
  s.out.grid = rr::take_grid();
  g_cut_view.project = nullptr;
  return s.out;
}

TEST(CutSweepPoolRaster, PassesOverTheSameLinesGiveTheOneThreadResultBitForBit) {
  for (int variant : {BATCH, CUTTING}) {
    ScriptResult base = raster_passes(0, variant);
    int lowered = 0, levels = 0, cut = 0;
    for (float h : base.grid.heights) lowered += h < (float)TOP;
    for (int k = 0; k < 30; k++) levels += raster_z(0, k) == raster_z(0, k + 1);
    for (const rr::CallRecord& m : base.moves) cut += m.r.cut;
    EXPECT_GT(lowered, 10000);
    EXPECT_EQ(levels, 15);  // half of the moves are level lines, half ramps
    EXPECT_GT(cut, 60);  // an ascending ramp behind a deeper move can leave nothing to cut
    for (int slices : {2, 4, 7, 15}) {
      ScriptResult other = raster_passes(slices, variant);
      rr::expect_same_calls(base.moves, other.moves, slices);
      rr::expect_same_grid(base.grid, other.grid, slices, 241);
    }
  }
}

// A holder cell marks its neighbours, a blade cell does not: where the holder's rows (columns)
// meet the blade's, a mark on a blade cell that its own line cuts afterwards is lost, one on a
// cell cut before it stays. Level lines moved row by row put that seam on every line of a chunk
// in turn, for chunks of rows (along X) and of columns (along Y).
std::vector<uint8_t> seam_attributes(int slices) {
  fx::reset_engine();
  g_tool_settings.high_speed_run = 1;
  g_cut_settings.run.arbor_mode = ARBOR_CHECK_STOP;
  g_cut_settings.run.batch = 1;
  fx::ToolSpec tool = ball_with_holder();
  tool.stick_out = 6.5;  // the holder's face 1.5 mm above the blade's rim
  fx::set_tool(tool);
  fx::start_pool(slices);
  std::vector<uint8_t> out;
  for (int axis = 0; axis < 2; axis++) {
    for (int k = 0; k < 12; k++) {
      EXPECT_TRUE(fx::make_grid(221, 221, 0.1, TOP, 0, 1));
      double across = 10.0 + 0.1 * k + 0.03;
      CutSweepMove m = axis == 0 ? line(3, across, TOP - 7, 19, across, TOP - 7)
                                 : line(across, 3, TOP - 7, across, 19, TOP - 7);
      CutStepRequest r = fx::request(m.end, CUT_MOVE_LINEAR);
      EXPECT_EQ(cut_sweep_move(&r, &m), CUT_SWEEP_DONE);
      EXPECT_EQ(g_cut_result.hit_arbor, 1);
      out.insert(out.end(), g_work.attrs, g_work.attrs + g_work.cell_count);
    }
  }
  fx::stop_pool();
  return out;
}

TEST(CutSweepPoolMarks, MarksAtTheSeamOfHolderAndBladeFollowTheOneThreadOrder) {
  std::vector<uint8_t> base = seam_attributes(0);
  // Both kinds of seam cell occur: painted blade cells (marked after their cut) and unpainted
  // ones (marked before it).
  const ActiveTool& t = g_active_tool;
  int painted = 0, plain = 0;
  for (uint8_t a : base) {
    painted += a == (t.pen_code | CELL_PAINTED);
    plain += a == t.pen_code;
  }
  EXPECT_GT(painted, 1000);
  EXPECT_GT(plain, 1000);
  for (int slices : {2, 3, 4, 7, 15}) {
    std::vector<uint8_t> other = seam_attributes(slices);
    ASSERT_EQ(base.size(), other.size());
    size_t cells = 221 * 221;
    for (size_t k = 0; k < base.size(); k++) {
      ASSERT_EQ(base[k], other[k]) << "slices " << slices << " move " << k / cells << " cell "
                                   << k % cells % 221 << ", " << k % cells / 221;
    }
  }
}

}  // namespace
