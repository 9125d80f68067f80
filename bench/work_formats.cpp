// Throughput of the workpiece file formats: .DMFZ save and load of a 4 M-cell model with all
// layers beside the plain .DMF, STL import of 10^5 and 10^6 facets onto a 2000 x 2000 grid,
// and STL export time and size for 10^6 cells.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "work/dmf.h"
#include "work/dmfz.h"
#include "work/stl_export.h"
#include "work/stl_import.h"
#include "work/work_model.h"

static std::string bench_path(const char* name) { return std::string("bench_work_formats_") + name; }

static int64_t bench_file_size(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return 0;
  fseek(f, 0, SEEK_END);
  int64_t n = ftell(f);
  fclose(f);
  return n;
}

// A cut model: a free-form finished surface (every height its own value) crossed by grooves of a
// ball cutter every 40 cells, a pocket with a flat floor, and the cut-direction and line-number
// layers such cuts leave.
static void bench_make_model(int32_t side) {
  work_init_model();
  WorkModel* w = &g_work;
  w->keep_line_numbers = 1;
  w->nx = w->ny = side;
  w->pitch = w->requested_pitch = 0.05;
  w->cell_area = w->pitch * w->pitch;
  w->bottom_z = w->file_bottom_z = 0.0;
  if (!work_alloc_grid(1)) abort();
  w->allocated = 1;
  w->cell_count = (uint32_t)side * (uint32_t)side;
  w->last_ix = w->last_iy = side - 1;
  w->max_x = w->max_y = (side - 1) * w->pitch;
  for (int32_t iy = 0; iy < side; iy++) {
    for (int32_t ix = 0; ix < side; ix++) {
      size_t i = (size_t)iy * side + ix;
      float h = (float)(8.0 + std::sin(ix * 0.01) * std::cos(iy * 0.013));
      uint8_t a = CUT_DIR_UP;
      int32_t line = 20 + iy / 3;
      int gx = ix % 40, gy = iy % 40;
      if (gx < 12) {  // a groove along Y: ball of radius 0.3 mm
        double d = (gx - 5.5) * 0.05;
        h -= (float)std::sqrt(std::fmax(0.0, 0.09 - d * d));
        a = CUT_DIR_DOWN;
        line = 100 + ix / 40;
      }
      if (ix > side / 2 && iy > side / 2 && gy < 30) {  // a pocket with a flat floor
        h = 6.5f;
        a = CUT_DIR_VERTICAL | CELL_PAINTED;
        line = 5000 + iy / 40;
      }
      w->heights[i] = h;
      w->attrs[i] = a;
      w->line_numbers[i] = line;
    }
  }
  w->top_z = 10.0;
  w->state = WORK_MODIFIED;
  w->save_level = SAVE_LINES;
}

static void BM_DmfSave(benchmark::State& state) {
  bench_make_model(2000);
  std::string path = bench_path("save.dmf");
  for (auto _ : state)
    if (work_write_dmf(path.c_str()) != 1) state.SkipWithError("write failed");
  state.SetBytesProcessed(state.iterations() * bench_file_size(path));
  state.counters["file_MB"] = bench_file_size(path) / 1e6;
}
BENCHMARK(BM_DmfSave)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_DmfLoad(benchmark::State& state) {
  bench_make_model(2000);
  std::string path = bench_path("load.dmf");
  if (work_write_dmf(path.c_str()) != 1) state.SkipWithError("write failed");
  for (auto _ : state)
    if (work_load_dmf(path.c_str(), 0) != 1) state.SkipWithError("load failed");
  state.SetBytesProcessed(state.iterations() * bench_file_size(path));
}
BENCHMARK(BM_DmfLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// Bytes processed: the .DMF content; file_MB: the .DMFZ written.
static void BM_DmfzSave(benchmark::State& state) {
  bench_make_model(2000);
  std::string dmf = bench_path("ref.dmf"), path = bench_path("save.dmfz");
  if (work_write_dmf(dmf.c_str()) != 1) state.SkipWithError("write failed");
  for (auto _ : state)
    if (work_save_dmfz(path.c_str()) != 1) state.SkipWithError("save failed");
  state.SetBytesProcessed(state.iterations() * bench_file_size(dmf));
  state.counters["file_MB"] = bench_file_size(path) / 1e6;
  state.counters["ratio"] = (double)bench_file_size(dmf) / (double)bench_file_size(path);
}
BENCHMARK(BM_DmfzSave)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_DmfzLoad(benchmark::State& state) {
  bench_make_model(2000);
  std::string dmf = bench_path("ref.dmf"), path = bench_path("load.dmfz");
  if (work_write_dmf(dmf.c_str()) != 1 || work_save_dmfz(path.c_str()) != 1)
    state.SkipWithError("save failed");
  for (auto _ : state)
    if (work_load_dmf(path.c_str(), 0) != 1) state.SkipWithError("load failed");
  state.SetBytesProcessed(state.iterations() * bench_file_size(dmf));
}
BENCHMARK(BM_DmfzLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

// A wavy surface of m x m quads (2 facets each) over 100 x 100 mm, as binary STL.
static std::string bench_stl(int64_t facets) {
  int m = (int)std::sqrt((double)facets / 2.0);
  std::string path = bench_path(("import_" + std::to_string(facets) + ".stl").c_str());
  if (bench_file_size(path) == 84 + 50 * (int64_t)2 * m * m) return path;
  FILE* f = fopen(path.c_str(), "wb");
  char head[80];
  memset(head, ' ', sizeof head);
  fwrite(head, 1, 80, f);
  uint32_t n = (uint32_t)(2 * m * m);
  fwrite(&n, 4, 1, f);
  auto z = [](double x, double y) { return 5.0 + 2.0 * std::sin(x * 0.1) * std::cos(y * 0.13); };
  double s = 100.0 / m;
  std::vector<float> rec(13);
  for (int j = 0; j < m; j++) {
    for (int i = 0; i < m; i++) {
      double x0 = i * s, x1 = (i + 1) * s, y0 = j * s, y1 = (j + 1) * s;
      const double t[2][3][2] = {{{x0, y0}, {x1, y0}, {x0, y1}}, {{x1, y1}, {x0, y1}, {x1, y0}}};
      for (const auto& tri : t) {
        rec[0] = rec[1] = rec[2] = 0.0f;  // the reader computes the normal
        for (int k = 0; k < 3; k++) {
          rec[3 + 3 * k] = (float)tri[k][0];
          rec[4 + 3 * k] = (float)tri[k][1];
          rec[5 + 3 * k] = (float)z(tri[k][0], tri[k][1]);
        }
        fwrite(rec.data(), 4, 12, f);
        uint16_t attr = 0;
        fwrite(&attr, 2, 1, f);
      }
    }
  }
  fclose(f);
  return path;
}

// Facets per second onto 2001 x 2001 nodes (pitch 0.05 over 100 mm).
static void BM_StlImport(benchmark::State& state) {
  std::string path = bench_stl(state.range(0));
  int64_t facets = 0;
  for (auto _ : state) {
    state.PauseTiming();
    work_init_model();
    g_work.auto_pitch = 0;
    g_work.requested_pitch = 0.05;
    g_stl_import = StlImportSettings{0, 0, 0};
    state.ResumeTiming();
    if (work_load_stl(nullptr, path.c_str(), 0) != 1) state.SkipWithError("import failed");
    facets += state.range(0);
  }
  state.counters["nodes"] = g_work.cell_count;
  state.counters["facets_per_s"] = benchmark::Counter((double)facets, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StlImport)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Export of a 1000 x 1000 cut model; file_MB and facets of the result.
static void BM_StlExport(benchmark::State& state) {
  bench_make_model(1000);
  int kind = (int)state.range(0);
  std::string path = bench_path(kind == MODEL_STL_ASCII ? "export_ascii.stl"
                                : kind == MODEL_STL_BINARY ? "export_binary.stl"
                                                           : "export_faces.wrl");
  for (auto _ : state)
    if (work_export_model(kind, path.c_str(), 0) != 1) state.SkipWithError("export failed");
  state.counters["file_MB"] = bench_file_size(path) / 1e6;
  if (kind == MODEL_STL_BINARY) {
    FILE* f = fopen(path.c_str(), "rb");
    uint32_t n = 0;
    fseek(f, 80, SEEK_SET);
    if (fread(&n, 4, 1, f) != 1) n = 0;
    fclose(f);
    state.counters["facets"] = n;
  }
}
BENCHMARK(BM_StlExport)
    ->Arg(MODEL_STL_ASCII)
    ->Arg(MODEL_STL_BINARY)
    ->Arg(MODEL_VRML_FACES)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
