// The work offset and the base-model resampling on 1000 x 1000 cells at pitch 0.1: the ball
// offset for r = 0.5, 2 and 5 mm on 1, 2, 4 and 8 bands (ms per megacell; the share of kernel
// visits a pruning test could skip), and a 1000 x 1000 base grid shifted by half a cell
// resampled onto the work grid.
// Built as a Google Benchmark program natively; with OFFSET_TIMING_MAIN the same cases run from
// a plain main (for the Windows build under Wine).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "work/base_model.h"
#include "work/offset.h"
#include "work/work_model.h"

namespace {

const int32_t kSide = 1000;
const double kPitch = 0.1;

// A machined-looking surface: two crossing waves of 4 mm and a pocket 6 mm deep.
std::vector<float> surface(void) {
  std::vector<float> h((size_t)kSide * kSide);
  for (int32_t y = 0; y < kSide; y++)
    for (int32_t x = 0; x < kSide; x++) {
      double v = 10.0 + 2.0 * std::sin(x * 0.013) + 2.0 * std::cos(y * 0.021);
      if (x > 300 && x < 600 && y > 200 && y < 700) v -= 6.0;
      h[(size_t)y * kSide + x] = (float)v;
    }
  return h;
}

void make_work(void) {
  work_init_model();
  WorkModel* w = &g_work;
  w->nx = w->ny = kSide;
  w->pitch = w->requested_pitch = kPitch;
  w->cell_area = kPitch * kPitch;
  w->cell_count = (uint32_t)kSide * kSide;
  w->last_ix = w->last_iy = kSide - 1;
  w->max_x = w->max_y = (kSide - 1) * kPitch;
  if (!work_alloc_grid(1)) abort();
  w->allocated = 1;
  w->state = WORK_MODIFIED;
}

// Share of the footprint visits that a w against best - r test could skip (the kernel visits them
// all, four at a time), over every 50th row.
double pruned_share(const std::vector<float>& src, double r) {
  OffsetKernel k;
  if (!work_build_offset_kernel(r, kPitch, &k)) return 0.0;
  double visits = 0, pruned = 0;
  int32_t n = k.n;
  for (int32_t y = 0; y < kSide; y += 50)
    for (int32_t x = 0; x < kSide; x += 5) {
      float v = src[(size_t)y * kSide + x], best = v + (float)r;
      for (int32_t yy = y - n; yy <= y + n; yy++) {
        if (yy < 0 || yy >= kSide) continue;
        int32_t kr = std::abs(yy - y), hi = k.hi[kr];
        for (int32_t xx = x - hi; xx <= x + hi; xx++) {
          if (xx < 0 || xx >= kSide) continue;
          float w = src[(size_t)yy * kSide + xx];
          visits++;
          if (!((double)w > (double)best - r)) {
            pruned++;
            continue;
          }
          float c = w + k.heights[(size_t)kr * (n + 1) + std::abs(xx - x)];
          if (c > best) best = c;
        }
      }
    }
  work_free_offset_kernel(&k);
  return visits > 0 ? pruned / visits : 0.0;
}

double time_offset(const std::vector<float>& src, std::vector<float>* dst, double r, int bands) {
  g_work_offset_link = WorkOffsetLink{bands, 0, 1, nullptr};
  g_offset.direction = OFFSET_NORMAL;
  auto t0 = std::chrono::steady_clock::now();
  (void)work_ball_offset(dst->data(), src.data(), r, nullptr);  // measured for its cost, not its result
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

double time_resample(const std::vector<float>& src, std::vector<float>* dst) {
  auto t0 = std::chrono::steady_clock::now();
  work_resample_grid(kSide, kSide, -0.5 * kPitch, -0.5 * kPitch, kPitch, src.data(), kSide, kSide, 0.0, 0.0,
                     kPitch, dst->data());
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

}  // namespace

#ifndef OFFSET_TIMING_MAIN
#include <benchmark/benchmark.h>

// Args: radius in tenths of a mm, bands.
static void BM_BallOffset(benchmark::State& state) {
  make_work();
  std::vector<float> src = surface(), dst = src;
  double r = state.range(0) / 10.0;
  double ms = 0;
  for (auto _ : state) {
    ms = time_offset(src, &dst, r, (int)state.range(1));
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["ms_per_megacell"] = ms;  // the grid is one megacell
  state.counters["prunable_share"] = pruned_share(src, r);
  work_init_model();
}
BENCHMARK(BM_BallOffset)->ArgsProduct({{5, 20, 50}, {1, 2, 4, 8}})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_ResampleBase(benchmark::State& state) {
  std::vector<float> src = surface(), dst(src.size());
  for (auto _ : state) state.SetIterationTime(time_resample(src, &dst) / 1000.0);
  state.SetItemsProcessed(state.iterations() * (int64_t)kSide * kSide);
}
BENCHMARK(BM_ResampleBase)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
#else
int main(void) {
  make_work();
  std::vector<float> src = surface(), dst = src;
  for (double r : {0.5, 2.0, 5.0}) {
    double share = pruned_share(src, r);
    for (int bands : {1, 2, 4, 8})
      printf("ball offset r=%.1f bands=%d: %.1f ms per megacell, prunable %.1f%%\n", r, bands,
             time_offset(src, &dst, r, bands), 100.0 * share);
  }
  std::vector<float> out(src.size());
  printf("resample 1000 x 1000 half a cell: %.1f ms\n", time_resample(src, &out));
  return 0;
}
#endif
