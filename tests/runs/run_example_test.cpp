// The example program of examples/ against the example block, run as a user runs it, checked
// against an independent sweep of the path it programs.
#include "runs/run_fixture.h"

namespace {

// The path of examples/sample.nc in grid coordinates: G54 puts the program origin at (25, 25) and
// its Z0 on the block top (30); the flat D10 of T2 cuts it. Each piece: its NC line, a point
// function over t in [0, 1].
struct Piece {
  int line;
  double x0, y0, z0, x1, y1, z1;  // lines: from, to
  double cx, cy, r, a0, sweep;    // arcs and the helix: centre, radius, start angle, signed sweep
  int arc;
};

const double PI_ = 3.14159265358979323846;

std::vector<Piece> sample_path(void) {
  auto line = [](int n, double x0, double y0, double z0, double x1, double y1, double z1) {
    return Piece{n, x0, y0, z0, x1, y1, z1, 0, 0, 0, 0, 0, 0};
  };
  auto arc = [](int n, double cx, double cy, double r, double a0, double sweep, double z0, double z1) {
    return Piece{n, 0, 0, z0, 0, 0, z1, cx, cy, r, a0, sweep, 1};
  };
  return {
      line(7, 25, 25, 40, 25, 25, 28),             // G01 Z-2.
      line(8, 25, 25, 28, 65, 25, 28),             // X40. Y0.
      arc(9, 65, 35, 10, -PI_ / 2, PI_ / 2, 28, 28),  // G03 X50. Y10. R10.
      line(10, 75, 35, 28, 75, 65, 28),            // G01 Y40.
      arc(11, 65, 65, 10, 0, -1.5 * PI_, 28, 28),  // G02 X40. Y50. I-10. J0.
      line(12, 65, 75, 28, 35, 75, 28),            // G01 X10.
      arc(13, 35, 65, 10, PI_ / 2, PI_ / 2, 28, 28),  // G03 X0. Y40. I0. J-10.
      line(14, 25, 65, 28, 25, 25, 28),            // G01 Y0.
      arc(17, 55, 50, 5, PI_, -2 * PI_, 40, 26),   // G02 X25. Y25. Z-4. I5. J0. (helix)
      line(19, 40, 40, 32, 40, 40, 25),            // G81 X15. Y15. Z-5. R2.
      line(20, 60, 60, 32, 60, 60, 25),            // X35. Y35.
  };
}

void sweep(const std::vector<Piece>& path, double radius, double pitch, int nx, std::vector<float>& h,
           std::vector<int>& lines) {
  for (const Piece& p : path) {
    const int samples = 20000;
    for (int s = 0; s <= samples; s++) {
      double t = (double)s / samples, x, y, z = p.z0 + (p.z1 - p.z0) * t;
      if (p.arc) {
        double a = p.a0 + p.sweep * t;
        x = p.cx + p.r * std::cos(a), y = p.cy + p.r * std::sin(a);
      } else {
        x = p.x0 + (p.x1 - p.x0) * t, y = p.y0 + (p.y1 - p.y0) * t;
      }
      int lo_x = (int)std::floor((x - radius) / pitch), hi_x = (int)std::ceil((x + radius) / pitch);
      int lo_y = (int)std::floor((y - radius) / pitch), hi_y = (int)std::ceil((y + radius) / pitch);
      for (int iy = lo_y; iy <= hi_y; iy++) {
        for (int ix = lo_x; ix <= hi_x; ix++) {
          double dx = ix * pitch - x, dy = iy * pitch - y;
          if (dx * dx + dy * dy > radius * radius + 1e-6) continue;  // nodes on the rim count
          int k = iy * nx + ix;
          if ((float)z < h[k]) h[k] = (float)z, lines[k] = p.line;
        }
      }
    }
  }
}

}  // namespace

class ExampleRun : public RunTest {
 protected:
  // The sample's cut on the block of the definitions in use, whose top lies at top (the path
  // above is drawn on a top at 30).
  void expect_sample_cut(bool bundled, double top) {
  use_example(bundled);
  if (HasFatalFailure()) return;
  make_block(201, 201, 0.5, top);
  use_tool(1);
  set_start(0.0, 0.0, 150.0);
  const float d = (float)(top - 30.0);
  snprintf(g_nc_path, sizeof g_nc_path, "%s", example_file("sample.nc", bundled).c_str());
  run(RUN_COMMAND_RESULT);
  ASSERT_EQ(RUN_IDLE, g_run.mode);
  EXPECT_EQ(0, g_run.error_code) << box_captions();
  EXPECT_EQ(2, g_current_tool);

  std::vector<float> want(g_work.cell_count, 30.0f);
  std::vector<int> want_lines(g_work.cell_count, 0);
  sweep(sample_path(), 5.0, pitch, g_work.nx, want, want_lines);
  double v_want = 0, v_got = removed_volume();
  int cut = 0, height_mismatch = 0, line_mismatch = 0;
  for (uint32_t k = 0; k < g_work.cell_count; k++) {
    v_want += (30.0 - want[k]) * g_work.cell_area;
    float got = g_work.heights[k] - d;
    if (got < 30.0f || want[k] < 30.0f) cut++;
    // The helix steps 0.2 mm down per step; everywhere else the depths are the same.
    if (std::fabs(got - want[k]) > 0.21f) height_mismatch++;
    if (got < 30.0f && g_work.line_numbers[k] != want_lines[k]) line_mismatch++;
    if (got < 30.0f) {
      EXPECT_TRUE(g_work.line_numbers[k] >= 7 && g_work.line_numbers[k] <= 20) << k;
    }
  }
  ASSERT_GT(cut, 8000);
  EXPECT_NEAR(v_want, v_got, 0.01 * v_want);
  EXPECT_LT(height_mismatch, cut / 100) << height_mismatch << " of " << cut;
  EXPECT_LT(line_mismatch, cut / 50) << line_mismatch << " of " << cut;
  // The first drilled hole stands alone: a cylinder of the flat D10, 5 deep.
  double hole = 0;
  for (uint32_t k = 0; k < g_work.cell_count; k++) {
    double x = (k % g_work.nx) * pitch, y = (k / g_work.nx) * pitch;
    if ((x - 40) * (x - 40) + (y - 40) * (y - 40) < 49.0) hole += (top - g_work.heights[k]) * g_work.cell_area;
  }
  EXPECT_NEAR(PI_ * 25.0 * 5.0, hole, 2 * PI_ * 5.0 * pitch / std::sqrt(2.0) * 5.0);
  EXPECT_FLOAT_EQ(25.0f + d, height_at(40.0, 40.0));
  EXPECT_EQ(19, line_at(40.0, 40.0));
  EXPECT_EQ(20, line_at(60.0, 60.0));
  EXPECT_EQ(8, line_at(45.0, 25.0));
}
};

// The fixture's definitions (G54 Z0 on a top at 30 through the tool length of T0202).
TEST_F(ExampleRun, ExampleProgramCutsTheExampleBlock) { expect_sample_cut(false, 30.0); }

// The bundled definitions a user starts from: the same cut on their block, 250 mm below machine
// zero.
TEST_F(ExampleRun, BundledExampleProgramCutsTheBundledBlock) { expect_sample_cut(true, -250.0); }
