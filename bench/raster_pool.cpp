// The raster finishing job (raster_job.h) driven through the interpreter (nc_next_move) and
// cut_step, as a RUN_RESULT run steps it, by slice count and with a background load of busy
// threads beside it: wall time of the whole job, steps per second, and a checksum of the heights
// (equal for every slice count).
//
// Arguments of BM_RasterJob: slices (0: no pool), busy background threads, pitch in microns.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/raster_job.h"
#include "definitions/controller.h"
#include "nc/interpreter.h"
#include "tests/cutting/cut_fixture.h"

namespace {

const char* kPath = "bench_raster_job.nc";

bool write_job(void) {
  static bool written = false;
  if (written) return true;
  RasterJob job = raster_job_default();
  std::string text = raster_job_text(&job);
  FILE* f = fopen(kPath, "wb");
  if (!f) return false;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  written = true;
  return true;
}

// Busy threads that keep `count` processors occupied until stopped.
struct BusyLoad {
  std::atomic<int> stop{0};
  std::vector<std::thread> threads;
};

void start_load(BusyLoad* load, int count) {
  for (int i = 0; i < count; i++)
    load->threads.emplace_back([load] {
      volatile uint64_t x = 1;
      while (!load->stop.load(std::memory_order_relaxed)) x = x * 6364136223846793005ull + 1;
    });
}

void stop_load(BusyLoad* load) {
  load->stop = 1;
  for (std::thread& t : load->threads) t.join();
  load->threads.clear();
}

struct JobCount {
  long moves, steps;
};

// One whole job on a fresh block: every move of the program stepped at the move pitch.
JobCount run_job(double pitch) {
  RasterJob job = raster_job_default();
  int nx = (int)(job.size_x / pitch + 0.5) + 1, ny = (int)(job.size_y / pitch + 0.5) + 1;
  fx::make_grid(nx, ny, pitch, job.size_z, 0, 0);
  JobCount n = {0, 0};
  g_nc_file = fopen(kPath, "rb");
  if (!g_nc_file) return n;
  setvbuf(g_nc_file, nullptr, _IOFBF, 1 << 16);
  double start[3] = {0.0, 0.0, job.size_z + 20.0};
  memcpy(g_nc_modal.current_position, start, sizeof start);
  nc_reset_modal_state();
  fx::place(start[0], start[1], start[2]);
  NcModalState* m = &g_nc_modal;
  while (m->end_state < NC_ENDED && !m->error) {
    nc_next_move();
    if (m->end_state == NC_ENDED && !m->axis_moved) break;
    if (m->error || m->start_code_block) continue;
    nc_resolve_move();
    memcpy(m->current_position, g_nc_move.end, sizeof m->current_position);
    const double* e = g_nc_move.exec_end;
    if (e[0] == g_prev_tool_position[0] && e[1] == g_prev_tool_position[1] &&
        e[2] == g_prev_tool_position[2])
      continue;
    int kind = g_nc_move.kind == NC_RAPID ? CUT_MOVE_RAPID : CUT_MOVE_LINEAR;
    CutStepRequest t = fx::request(g_prev_tool_position, kind);
    t.feed = g_nc_move.feed;
    fx::move_to(e[0], e[1], e[2], kind, [&n](const CutStepRequest&) { n.steps++; }, t);
    n.moves++;
  }
  fclose(g_nc_file);
  g_nc_file = nullptr;
  return n;
}

uint64_t heights_checksum(void) { return raster_job_checksum(g_work.heights, g_work.cell_count); }

}  // namespace

static void BM_RasterJob(benchmark::State& state) {
  if (!write_job()) {
    state.SkipWithError("cannot write the program");
    return;
  }
  int slices = (int)state.range(0);
  double pitch = state.range(2) / 1000.0;
  fx::reset_engine();
  g_cut_settings.run.batch = 1;
  g_controller.decimal_point_mode = DECIMAL_POINT_NORMAL;
  g_controller.length_units = 1000;
  fx::ToolSpec tool;
  tool.kind = TOOL_KIND_BALL;
  tool.d = 6.0;
  tool.r = 3.0;
  tool.height = 30.0;
  tool.pitch = pitch;
  fx::set_tool(tool);
  fx::start_pool(slices);
  BusyLoad load;
  start_load(&load, (int)state.range(1));
  JobCount n = {0, 0};
  for (auto _ : state) n = run_job(pitch);
  stop_load(&load);
  state.counters["moves"] = (double)n.moves;
  state.counters["steps/s"] =
      benchmark::Counter((double)n.steps * state.iterations(), benchmark::Counter::kIsRate);
  char label[64];
  snprintf(label, sizeof label, "heights %016llx", (unsigned long long)heights_checksum());
  state.SetLabel(label);
  fx::stop_pool();
}

static void raster_args(benchmark::internal::Benchmark* b) {
  for (int load : {0, 3, 6})
    for (int slices : {0, 4, 7, 8, 15}) b->Args({slices, load, 100});
}
BENCHMARK(BM_RasterJob)->Apply(raster_args)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
