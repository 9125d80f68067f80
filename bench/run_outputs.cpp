// The optimised-output run: its cost beside a plain result run of the same program, the
// cutting-monitoring data's throughput in text and binary, and the escape-height query.
//
//   BM_ResultRun            a 20-row raster in RUN_RESULT (the reference)
//   BM_OptimisedRun/k       the same program as an optimised-output run; k -1 no file at all
//                           (the engine's contact pass alone), 0 the NC program only, 1 and 3
//                           with text or binary cutting data (MB/s of the data file)
//   BM_EscapeHeight/p       cut_max_height_on_segment over 50 mm escapes with a 20 mm holder on
//                           a grid of pitch p microns; cells/query shows the rectangle's size
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cutting/cut.h"
#include "cutting/height_queries.h"
#include "definitions/controller.h"
#include "definitions/def_files.h"
#include "definitions/machine.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "runs/opt_output.h"
#include "runs/run.h"
#include "runs/run_outputs.h"
#include "tests/cutting/cut_fixture.h"

namespace {

const char kController[] =
    "PRODUCT NORMAL\nUNIT 1/1000\nDECIMAL POINT=NORMAL\nINITIAL PLANE XY\nG00MODE LINE\n"
    "MEMORY G54= (0.000000,0.000000,0.000000)\n";
const char kTools[] = "ARBOR 20, 30\nMAGAZINE 1 FLAT 10, 25 LENGTH 45\n";

bool write_text(const char* path, const std::string& text) {
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  fwrite(text.data(), 1, text.size(), f);
  return fclose(f) == 0;
}

long file_size(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return 0;
  fseek(f, 0, SEEK_END);
  long n = ftell(f);
  fclose(f);
  return n;
}

// 20 rows of 80 mm, 1 mm deep, stepping over by 4 mm, with an escape between rows.
bool set_up(void) {
  fx::reset_engine();
  def_init_controller(&g_controller);
  if (!write_text("bench_outputs.CTL", kController) || !write_text("bench_outputs.ttl", kTools)) return false;
  if (def_load_controller_from("bench_outputs.CTL", &g_controller, &g_controller_nc_start) != 1) return false;
  g_machine.atc_type = ATC_DIRECT;
  snprintf(g_def_files[DEF_FILE_TTL].path, DEF_PATH_SIZE, "%s", "bench_outputs.ttl");
  if (def_load_tool_file() != DEF_DONE) return false;
  std::string nc = "G90 G00 X10. Y10. Z5.\n";
  for (int row = 0; row < 20; row++) {
    char b[160];
    snprintf(b, sizeof b, "G00 X10. Y%d.\nG01 Z-1. F600\nX90.\nG00 Z5.\n", 10 + 4 * row);
    nc += b;
  }
  nc += "M30\n";
  return write_text("bench_outputs.nc", nc);
}

void prepare(void) {
  fx::make_grid(201, 201, 0.5, 0.0, 0, 0);
  g_work.move_pitch = 0.1;
  g_current_tool = 1;
  (void)def_activate_tool(1, 0, 0.5);  // the fixture defines tool 1
  run_init_settings();
  g_run = RunState();
  g_run_batch = {-1, 0, 0, 1};
  g_run_settings.progress_bar = 0;
  snprintf(g_nc_path, sizeof g_nc_path, "%s", "bench_outputs.nc");
  double start[3] = {50.0, 50.0, 20.0};
  memcpy(g_nc_modal.current_position, start, sizeof start);
}

}  // namespace

static void BM_ResultRun(benchmark::State& state) {
  if (!set_up()) return state.SkipWithError("cannot write the definitions");
  for (auto _ : state) {
    state.PauseTiming();
    prepare();
    state.ResumeTiming();
    run_machining_command(nullptr, RUN_COMMAND_RESULT);
  }
  state.counters["steps"] = (double)g_run.steps;
}
BENCHMARK(BM_ResultRun)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_OptimisedRun(benchmark::State& state) {
  if (!set_up()) return state.SkipWithError("cannot write the definitions");
  int kind = (int)state.range(0);
  long bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    prepare();
    RunOutputSettings* s = &g_run_output_settings;
    s->opt_nc = kind < 0 ? OPT_NC_NO : OPT_NC_YES;
    s->cut_data = kind < 0 ? CUT_DATA_NO : kind;
    state.ResumeTiming();
    run_machining_command(nullptr, RUN_COMMAND_OPTIMISE);
    state.PauseTiming();
    if (kind > 0) bytes += file_size(kind == CUT_DATA_TEXT ? "CUTDATA.TXT" : "CUTDATA.BIN");
    state.ResumeTiming();
  }
  state.counters["steps"] = (double)g_run.steps;
  if (kind > 0) state.counters["data MB/s"] = benchmark::Counter((double)bytes / 1e6, benchmark::Counter::kIsRate);
  state.counters["optnc bytes"] = (double)file_size("OPTNC.NC");
}
BENCHMARK(BM_OptimisedRun)->Arg(-1)->Arg(0)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_EscapeHeight(benchmark::State& state) {
  if (!set_up()) return state.SkipWithError("cannot write the definitions");
  double pitch = state.range(0) / 1000.0;
  int n = (int)(120.0 / pitch + 0.5) + 1;
  fx::make_grid(n, n, pitch, 0.0, 0, 0);
  g_current_tool = 1;
  (void)def_activate_tool(1, 0, pitch);  // the fixture defines tool 1
  for (uint32_t k = 0; k < g_work.cell_count; k++) g_work.heights[k] = (float)((k * 2654435761u) % 1000) * 0.001f;
  double a[3] = {35.0, 35.0, 20.0}, b[3] = {85.0, 35.0, 20.0};  // 50 mm along X
  float h = 0.0f;
  long queries = 0;
  for (auto _ : state) {
    h += cut_max_height_on_segment(a, b);
    a[1] = b[1] = 35.0 + (double)(queries++ % 50);
  }
  benchmark::DoNotOptimize(h);
  double holder = 20.0, cells = (50.0 + holder) * holder / (pitch * pitch);
  state.counters["cells/query"] = cells;
  state.counters["ns/cell"] = benchmark::Counter(cells * (double)queries / 1e9,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EscapeHeight)->Arg(500)->Arg(250)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
