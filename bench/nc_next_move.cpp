// nc_next_move over a generated 1,000,000-block 3-axis program of short lines and arcs, in
// blocks per second; the check pass over the same program without and with radius compensation
// (with and without look-ahead); the same program through LinuxCNC's rs274 when it is installed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "definitions/controller.h"
#include "nc/check_pass.h"
#include "nc/interpreter.h"

static const int kBlocks = 1000000;
static const char* kPath = "nc_bench_program.nc";

// compensated: the contour runs under G41 with a radius of 0.1 (the arcs have 0.25).
static void write_program(int compensated = 0) {
  FILE* f = fopen(kPath, "wb");
  fprintf(f, "G21 G90 G17 G00 X0 Y0 Z1\nG01 F1000%s\n", compensated ? " G41 D1" : "");
  double x = 0;
  for (int i = 2; i < kBlocks - 1; i++) {
    x += 0.5;
    if (i % 4 == 0) fprintf(f, "G02 X%.3f Y0 R0.25\n", x);
    else if (i % 4 == 2) fprintf(f, "G03 X%.3f Y0 I0.25 J0\n", x);
    else fprintf(f, "G01 X%.3f Y0 Z%.3f\n", x, 1.0 - (i % 5) * 0.05);
  }
  fprintf(f, "M30\n");
  fclose(f);
}

// range(0): 0 plain, 1 compensated, 2 compensated with look-ahead ("PRE READ").
static void set_up(int mode) {
  write_program(mode > 0);
  def_init_controller(&g_controller);
  g_controller.decimal_point_mode = DECIMAL_POINT_NORMAL;
  g_controller.length_units = 1000;
  g_controller.d_offsets[1] = 0.1f;
  g_controller.lookahead_blocks = mode == 2 ? 10 : 0;
}

static void BM_NcNextMove(benchmark::State& state) {
  set_up((int)state.range(0));
  for (auto _ : state) {
    g_nc_file = fopen(kPath, "rb");
    setvbuf(g_nc_file, nullptr, _IOFBF, 1 << 16);
    nc_reset_modal_state();
    while (g_nc_modal.end_state < NC_ENDED && !g_nc_modal.error) {
      nc_next_move();
      nc_resolve_move();
    }
    fclose(g_nc_file);
    g_nc_file = nullptr;
  }
  state.counters["blocks_per_s"] =
      benchmark::Counter((double)kBlocks * state.iterations(), benchmark::Counter::kIsRate);
  g_controller.lookahead_blocks = 0;
}
BENCHMARK(BM_NcNextMove)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_CheckPass(benchmark::State& state) {
  set_up((int)state.range(0));
  snprintf(g_nc_path, sizeof g_nc_path, "%s", kPath);
  for (auto _ : state) {
    nc_check_program(nullptr);
    if (g_nc_modal.error) state.SkipWithError("NC error");
  }
  state.counters["blocks_per_s"] =
      benchmark::Counter((double)kBlocks * state.iterations(), benchmark::Counter::kIsRate);
  g_controller.lookahead_blocks = 0;
}
BENCHMARK(BM_CheckPass)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_Rs274SameProgram(benchmark::State& state) {
  if (system("command -v rs274 >/dev/null 2>&1") != 0) {
    state.SkipWithError("rs274 not installed");
    return;
  }
  write_program();
  for (auto _ : state) {
    int rc = system("rs274 -g nc_bench_program.nc < /dev/null > /dev/null 2>&1");
    benchmark::DoNotOptimize(rc);
  }
  state.counters["blocks_per_s"] =
      benchmark::Counter((double)kBlocks * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Rs274SameProgram)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();

