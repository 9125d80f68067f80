// A grid of more cells than an int32 counts: the kernels index its cells in full width. The
// layers are sparse mappings (only the pages the tool touches are ever made), so the test runs
// where the address space holds them: natively on a 64-bit system.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/cutting/cut_fixture.h"

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace {

#ifndef _WIN32
struct SparseLayer {
  void* base = MAP_FAILED;
  size_t bytes = 0;
  explicit SparseLayer(size_t n) : bytes(n) {
    base = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                -1, 0);
  }
  ~SparseLayer() {
    if (base != MAP_FAILED) munmap(base, bytes);
  }
};
#endif

// 65536 x 32771 nodes: 2^31 + 3 x 65536 cells. A plunge near the far corner lowers cells whose
// index iy * nx is beyond 2^31 - 1; in 32 bits it would wrap below the layers' start.
TEST(CutLargeGrid, CellsBeyondTwoToTheThirtyFirstAreCutWhereTheyAre) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a 64-bit address space";
#else
  if (sizeof(void*) < 8) GTEST_SKIP() << "needs a 64-bit address space";
  const int32_t nx = 65536, ny = 32771;
  const size_t cells = (size_t)nx * (size_t)ny;
  ASSERT_GT(cells, (size_t)INT32_MAX);
  SparseLayer heights(cells * sizeof(float)), attrs(cells);
  if (heights.base == MAP_FAILED || attrs.base == MAP_FAILED) GTEST_SKIP() << "no sparse mapping";
  float* h = static_cast<float*>(heights.base);  // all 0.0f: a flat top at 0
  fx::reset_engine();
  g_cut_settings.run.batch = 1;
  ASSERT_TRUE(fx::make_grid(2, 2, 0.5, 0.0));  // the model's top and pitch the step reads
  fx::ToolSpec s;
  s.kind = TOOL_KIND_FLAT;
  s.d = 2.0;
  s.r = 0.0;
  s.pitch = 0.5;
  fx::set_tool(s);
  const double x = 100.0, y = (ny - 3) * 0.5;  // row 32768
  fx::place(x, y, 1.0);
  double pos[3] = {x, y, -1.0};
  CutStepRequest r = fx::request(pos);
  r.heights = h;
  r.attributes = static_cast<CellAttr*>(attrs.base);
  r.lines = nullptr;
  r.nx = nx;
  r.ny = ny;
  r.last_ix = nx - 1;
  r.last_iy = ny - 1;
  r.pitch = 0.5;
  r.cell_area = 0.25;
  ASSERT_EQ(CUT_DONE, cut_step(&r));
  size_t centre = (size_t)(ny - 3) * nx + 200;
  ASSERT_GT(centre, (size_t)INT32_MAX);
  EXPECT_FLOAT_EQ(-1.0f, h[centre]);
  EXPECT_FLOAT_EQ(-1.0f, h[centre - 2]);      // r = 1: the flat's rim
  EXPECT_FLOAT_EQ(-1.0f, h[centre + 2 * nx]);  // two rows up
  EXPECT_FLOAT_EQ(0.0f, h[centre + 3]);        // beyond the rim
  EXPECT_NE(0, static_cast<uint8_t*>(attrs.base)[centre]);
#endif
}

}  // namespace
