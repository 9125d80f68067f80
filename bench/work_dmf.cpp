// Throughput of .DMF writing and loading for a 2000 x 2000 grid at each save level, beside a
// plain copy of the same bytes (read one file, write another) on the same machine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "work/dmf.h"
#include "work/work_model.h"


static const int32_t kSide = 2000;

static std::string bench_path(const char* name) { return std::string("bench_work_dmf_") + name; }

// Fills the shared g_work by hand instead of cutting it, so every case starts from the same
// 4,000,000 cells. The grid has to be allocated before the loop, which writes straight through the
// three layer pointers.
static void bench_make_model(int int_heights) {
  work_init_model();
  WorkModel* w = &g_work;
  w->nx = w->ny = kSide;
  w->pitch = w->requested_pitch = 0.05;
  w->cell_area = w->pitch * w->pitch;
  if (!work_alloc_grid(1)) abort();
  w->allocated = 1;
  w->cell_count = (uint32_t)kSide * kSide;
  w->last_ix = w->last_iy = kSide - 1;
  for (uint32_t i = 0; i < w->cell_count; i++) {
    // Heights climb in steps of 0.01 and start over every 977 cells: cell 976 gets 9.76, cell 977
    // gets 0. As 977 does not divide 2000, the rows differ; the second starts at 2000 % 977 = 46,
    // so 0.46.
    w->heights[i] = (float)(i % 977) * 0.01f;
    w->attrs[i] = (uint8_t)(i & 0x3F);
    // Two full rows share a number: cells 0 to 3999 get 0, and the last two rows get 999.
    w->line_numbers[i] = (int32_t)(i / 4000);
  }
  // The highest height the loop stores, 976 * 0.01.
  w->top_z = 9.76;
  w->state = WORK_MODIFIED;
  w->write_int_heights = int_heights;
}

static int64_t bench_file_size(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return 0;
  fseek(f, 0, SEEK_END);
  int64_t n = ftell(f);
  fclose(f);
  return n;
}

// Args: save level, integer heights.
static void BM_DmfWrite(benchmark::State& state) {
  bench_make_model((int)state.range(1));
  g_work.save_level = (int)state.range(0);
  std::string path = bench_path("write.dmf");
  for (auto _ : state)
    if (work_write_dmf(path.c_str()) != 1) state.SkipWithError("write failed");
  // The size is taken from the file itself, after the loop, because it depends on both arguments.
  state.SetBytesProcessed(state.iterations() * bench_file_size(path));
  work_init_model();
}
// Six cases, on wall time, since CPU time would miss the waits for the disk.
BENCHMARK(BM_DmfWrite)->ArgsProduct({{1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_DmfLoad(benchmark::State& state) {
  bench_make_model((int)state.range(1));
  g_work.save_level = (int)state.range(0);
  std::string path = bench_path("read.dmf");
  // Written once before the timed loop, so only loading is measured.
  if (work_write_dmf(path.c_str()) != 1) state.SkipWithError("write failed");
  for (auto _ : state)
    if (work_load_dmf(path.c_str(), 0) != 1) state.SkipWithError("load failed");
  state.SetBytesProcessed(state.iterations() * bench_file_size(path));
  work_init_model();
}
BENCHMARK(BM_DmfLoad)->ArgsProduct({{1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: copying a file of the size of a full save (level 3) with 1 MB blocks.
static void BM_PlainCopy(benchmark::State& state) {
  // Float heights, to match the cases above whose second argument is 0.
  bench_make_model(0);
  g_work.save_level = (int)state.range(0);
  std::string src = bench_path("copy_src.dmf"), dst = bench_path("copy_dst.dmf");
  if (work_write_dmf(src.c_str()) != 1) state.SkipWithError("write failed");
  work_init_model();
  std::vector<char> buf(1 << 20);
  for (auto _ : state) {
    FILE* in = fopen(src.c_str(), "rb");
    FILE* out = fopen(dst.c_str(), "wb");
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), in)) > 0) fwrite(buf.data(), 1, n, out);
    fclose(in);
    // Closing stays inside the timing because it flushes what stdio still buffers.
    fclose(out);
  }
  // Bytes count once although each is read and written, which keeps the rate comparable with the
  // write and load cases.
  state.SetBytesProcessed(state.iterations() * bench_file_size(src));
}
BENCHMARK(BM_PlainCopy)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
