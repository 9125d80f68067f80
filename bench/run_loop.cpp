// The machining run: the run loop's own cost per step with the engine stubbed out, the steps per
// second of a RUN_RESULT run of examples/sample.nc, and the whole raster finishing job
// (raster_job.h) run in RUN_RESULT by slice count and pitch, with its wall time and peak memory.
//
//   BM_RunLoopStubbed     ns per step of the loop alone, heap allocations per step
//   BM_RunExample         steps/s of the example program on the example block
//   BM_RunRasterJob/s/p/c s slices (-1: one per processor), grid and move pitch p in microns;
//                         c 0: every step cuts the tool's whole footprint (the engine told
//                         that nothing chains), 1: steps chain as in a run; the label is a
//                         checksum of the heights, equal for both
//   BM_RunRasterJobHighSpeed/p/d/s   the same job as a high-speed result run (32882) on s
//                         slices, against the job stepped at the pitch / d (d 0: not compared):
//                         its time and the largest height difference
//   BM_RunProgram         a program of the command line (below) through the run as the product
//                         runs it, with its pitch, slice count and run
//
// A program of its own, with the definitions the product would read for it:
//   bench_run_loop --program=P.nc --pitch=MM --slices=N [--run=normal|high-speed]
//                  [--block=X,Y,Z] [--tools=T.ttl] [--controller=C.ctl] [--machine=M.mtl]
// runs only BM_RunProgram: the block (0, 0, 0) to (X, Y, Z) (default the raster job's), grid
// and move pitch MM, threadnc N, the stepped result run (32776) or the high-speed one (32882);
// the definitions default to the raster job's, written beside the program. The label is a
// checksum of the heights.
//   bench_run_loop --write_raster=DIR
// writes the raster job's program, tool table, controller and machine file into DIR (raster.nc,
// raster.ttl, raster.ctl, raster.mtl) for a run of the product on the same input.
//
// Peak memory is the process's peak resident size: run one raster case per process
// (--benchmark_filter) to read it for that case.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "bench/raster_job.h"
#include "cutting/cut.h"
#include "cutting/worker_buffers.h"
#include "definitions/controller.h"
#include "definitions/def_files.h"
#include "definitions/machine.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "runs/run.h"
#include "runs/run_high_speed.h"
#include "shell/settings.h"
#include "tests/cutting/cut_fixture.h"

static std::atomic<long> g_allocations{0};
// The counting pair allocates with malloc and releases with free. Neither is ever inlined:
// inlined, a caller would be seen handing what operator new gave it straight to free (or malloc's
// block to operator delete), a release that does not match its allocation.
__attribute__((noinline)) void* operator new(size_t n) {
  g_allocations++;
  void* p = malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
__attribute__((noinline)) void operator delete(void* p) noexcept { free(p); }
__attribute__((noinline)) void operator delete(void* p, size_t) noexcept { free(p); }

namespace {

const char kController[] =
    "PRODUCT NORMAL\nUNIT 1/1000\nDECIMAL POINT=NORMAL\nINITIAL PLANE XY\nG00MODE LINE\n"
    "MEMORY G54= (0.000000,0.000000,0.000000)\n";
const char kMachine[] = "NAME = BENCH\nATC TYPE DIRECT\n";

bool write_text(const char* path, const std::string& text) {
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  return true;
}

bool load_definitions(const char* ctl, const char* ttl) {
  def_init_controller(&g_controller);
  if (def_load_controller_from(ctl, &g_controller, &g_controller_nc_start) != 1) return false;
  g_machine.atc_type = ATC_DIRECT;
  snprintf(g_def_files[DEF_FILE_TTL].path, DEF_PATH_SIZE, "%s", ttl);
  return def_load_tool_file() == DEF_DONE;
}

void prepare_run(const char* nc, double start_z) {
  run_init_settings();
  g_run = RunState();
  g_run_batch = {-1, 0, 0, 1};  // unattended: nothing drawn, nothing waits
  g_run_settings.progress_bar = 0;
  snprintf(g_nc_path, sizeof g_nc_path, "%s", nc);
  double start[3] = {0.0, 0.0, start_z};
  memcpy(g_nc_modal.current_position, start, sizeof start);
}

void use_slices(int slices) {
  cut_free_worker_buffers();
  g_cut_settings.slices = slices;
  cut_alloc_worker_buffers(slices, 0);
}

// The raster job's program, tool and controller files, loaded; the engine reset.
bool write_raster_job(const RasterJob* job) {
  fx::reset_engine();
  return write_text("bench_run.CTL", kController) &&
         write_text("bench_raster.ttl", raster_job_tool_line(job) + "\n") &&
         write_text("bench_raster_run.nc", raster_job_text(job)) &&
         load_definitions("bench_run.CTL", "bench_raster.ttl");
}

CutResultCode stub_step(const CutStepRequest* request) {
  benchmark::DoNotOptimize(request->position[0]);
  g_cut_result.cut = 1;
  g_cut_result.contact = CUT_CONTACT_NONE;
  return CUT_DONE;
}

CutResultCode unchained_step(const CutStepRequest* request) {
  CutStepRequest whole = *request;
  whole.chained = 0;
  return cut_step(&whole);
}

uint64_t heights_checksum(void) { return raster_job_checksum(g_work.heights, g_work.cell_count); }

// FNV-1a over n bytes: the attributes and line numbers, which a run must leave as bit-exact as
// the heights.
uint64_t bytes_checksum(const void* data, size_t n) {
  const unsigned char* b = static_cast<const unsigned char*>(data);
  uint64_t h = 1469598103934665603ull;
  for (size_t k = 0; k < n; k++) h = (h ^ b[k]) * 1099511628211ull;
  return h;
}

long peak_kib(void) {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

// 200 feed moves of 10 mm at a move pitch of 0.01 mm: 200,000 steps through the whole loop
// (position, panes, load check, sound and alarm rules, abort poll) with a stub for the engine.
static void BM_RunLoopStubbed(benchmark::State& state) {
  fx::reset_engine();
  if (!write_text("bench_run.CTL", kController) ||
      !write_text("bench_run.ttl", "MAGAZINE 1 FLAT 10, 25 LENGTH 45\n") ||
      !load_definitions("bench_run.CTL", "bench_run.ttl")) {
    state.SkipWithError("cannot write the definitions");
    return;
  }
  std::string nc = "G90 G00 X10. Y50. Z-1.\n";
  for (int i = 0; i < 200; i++) nc += (i % 2) ? "G01 X10. F500.\n" : "G01 X20. F500.\n";
  nc += "M30\n";
  write_text("bench_run_loop.nc", nc);
  fx::make_grid(101, 101, 1.0, 0.0, 0, 1);
  g_current_tool = 1;
  (void)def_activate_tool(1, 0, 1.0);  // the fixture defines tool 1
  g_work.move_pitch = 0.01;
  g_run_step_function = stub_step;
  long steps = 0, allocations = 0;
  for (auto _ : state) {
    prepare_run("bench_run_loop.nc", 20.0);
    long before = g_allocations;
    run_machining_command(nullptr, RUN_COMMAND_RESULT);
    allocations += g_allocations - before;
    steps += g_run.steps;
  }
  g_run_step_function = cut_step;
  // Inverted rate of steps in billions: nanoseconds per step.
  state.counters["ns/step"] = benchmark::Counter((double)steps / 1e9, benchmark::Counter::kIsRate |
                                                                          benchmark::Counter::kInvert);
  state.counters["allocs/step"] = (double)allocations / (double)(steps ? steps : 1);
  state.counters["steps"] = (double)g_run.steps;
}
BENCHMARK(BM_RunLoopStubbed)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_RunExample(benchmark::State& state) {
  fx::reset_engine();
  std::string ex = std::string(PALDEX_SOURCE_DIR) + "/examples/";
  def_init_controller(&g_controller);
  if (def_load_controller_from((ex + "zezuv.ctl").c_str(), &g_controller, &g_controller_nc_start) != 1) {
    state.SkipWithError("no example controller");
    return;
  }
  snprintf(g_def_files[DEF_FILE_MTL].path, DEF_PATH_SIZE, "%s", (ex + "zivar.mtl").c_str());
  snprintf(g_def_files[DEF_FILE_TTL].path, DEF_PATH_SIZE, "%s", (ex + "atc.ttl").c_str());
  if (def_load_machine_file() != DEF_DONE || def_load_tool_file() != DEF_DONE) {
    state.SkipWithError("no example machine or tool file");
    return;
  }
  use_slices(0);
  long steps = 0;
  for (auto _ : state) {
    fx::make_grid(201, 201, 0.5, 30.0, 0, 1);
    g_current_tool = 1;
    (void)def_activate_tool(1, 0, 0.5);  // the example tool table defines tool 1
    prepare_run((ex + "sample.nc").c_str(), 150.0);
    run_machining_command(nullptr, RUN_COMMAND_RESULT);
    steps += g_run.steps;
  }
  state.counters["steps/s"] = benchmark::Counter((double)steps, benchmark::Counter::kIsRate);
  state.counters["steps"] = (double)g_run.steps;
}
BENCHMARK(BM_RunExample)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_RunRasterJob(benchmark::State& state) {
  int slices = (int)state.range(0);
  if (slices < 0) slices = (int)std::thread::hardware_concurrency();  // every processor
  double pitch = state.range(1) / 1000.0;
  RasterJob job = raster_job_default();
  if (!write_raster_job(&job)) {
    state.SkipWithError("cannot write the job");
    return;
  }
  use_slices(slices);
  int nx = (int)(job.size_x / pitch + 0.5) + 1, ny = (int)(job.size_y / pitch + 0.5) + 1;
  long steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fx::make_grid(nx, ny, pitch, job.size_z, 0, 0);
    g_work.move_pitch = pitch;
    g_current_tool = 1;
    (void)def_activate_tool(1, 0, pitch);  // the fixture defines tool 1
    prepare_run("bench_raster_run.nc", job.size_z + 20.0);
    g_run_step_function = state.range(2) ? cut_step : unchained_step;
    state.ResumeTiming();
    run_machining_command(nullptr, RUN_COMMAND_RESULT);
    steps += g_run.steps;
  }
  g_run_step_function = cut_step;
  char label[64];
  snprintf(label, sizeof label, "heights %016llx", (unsigned long long)heights_checksum());
  state.SetLabel(label);
  state.counters["steps/s"] = benchmark::Counter((double)steps, benchmark::Counter::kIsRate);
  state.counters["steps"] = (double)g_run.steps;
  state.counters["peak MiB"] = peak_kib() / 1024.0;
  state.counters["slices"] = slices;
  use_slices(0);
}
BENCHMARK(BM_RunRasterJob)
    ->Args({1, 100, 1})->Args({4, 100, 1})->Args({8, 100, 1})->Args({-1, 100, 1})
    ->Args({1, 25, 1})->Args({4, 25, 1})->Args({8, 25, 1})->Args({-1, 25, 1})
    ->Args({1, 100, 0})->Args({-1, 100, 0})->Args({1, 25, 0})->Args({-1, 25, 0})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The raster job as a high-speed result run (every segment is a ball-end ramp cut whole), then,
// untimed, the same job stepped on one slice at the pitch divided by the second argument:
// "stepped s" is its time, "max diff" the largest height difference between the two, "bound"
// the sagitta of the ball over half a step of the stepped run at the job's deepest engagement
// (1.5 mm of the 3 mm radius), the bound of the oracle test when the divisor is 10.
static void BM_RunRasterJobHighSpeed(benchmark::State& state) {
  double pitch = state.range(0) / 1000.0, step = pitch / (double)(state.range(1) ? state.range(1) : 1);
  RasterJob job = raster_job_default();
  if (!write_raster_job(&job)) {
    state.SkipWithError("cannot write the job");
    return;
  }
  int slices = (int)state.range(2);
  if (slices < 0) slices = (int)std::thread::hardware_concurrency();  // every processor
  use_slices(slices);
  int nx = (int)(job.size_x / pitch + 0.5) + 1, ny = (int)(job.size_y / pitch + 0.5) + 1;
  auto fresh = [&] {
    fx::make_grid(nx, ny, pitch, job.size_z, 0, 0);
    g_work.move_pitch = pitch;
    g_current_tool = 1;
    (void)def_activate_tool(1, 0, pitch);  // the fixture defines tool 1
    prepare_run("bench_raster_run.nc", job.size_z + 20.0);
  };
  long calls = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fresh();
    state.ResumeTiming();
    run_high_speed_command(nullptr, RUN_COMMAND_HIGH_SPEED_BASE + RUN_RESULT);
    calls += g_run.steps;
  }
  std::vector<float> swept(g_work.heights, g_work.heights + g_work.cell_count);
  state.counters["engine calls"] = (double)g_run.steps;
  state.counters["peak MiB"] = peak_kib() / 1024.0;
  state.counters["slices"] = slices;
  if (state.range(1) == 0) {
    use_slices(0);
    return;
  }
  fresh();
  g_work.move_pitch = step;
  auto t0 = std::chrono::steady_clock::now();
  run_machining_command(nullptr, RUN_COMMAND_RESULT);
  state.counters["stepped s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  double worst = 0.0;
  for (size_t k = 0; k < swept.size(); k++)
    worst = std::fmax(worst, std::fabs((double)swept[k] - (double)g_work.heights[k]));
  state.counters["max diff"] = worst;
  state.counters["bound"] = (step / 2) * (step / 2) / (2.0 * 1.5) + 2.0 * 1.1920929e-7 * job.size_z;
  use_slices(0);
}
BENCHMARK(BM_RunRasterJobHighSpeed)
    ->Args({100, 10, 1})->Args({25, 1, 1})->Args({25, 0, 4})->Args({25, 0, 8})->Args({25, 0, -1})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// ---- a program of the command line ----

struct ProgramRun {
  std::string program, tools, controller, machine;
  double pitch = 0.1;
  int slices = 0;
  int high_speed = 0;
  double block[3] = {100.0, 100.0, 10.0};
};
ProgramRun g_program_run;

static bool load_program_definitions(const ProgramRun& r) {
  fx::reset_engine();
  def_init_controller(&g_controller);
  if (def_load_controller_from(r.controller.c_str(), &g_controller, &g_controller_nc_start) != 1) return false;
  snprintf(g_def_files[DEF_FILE_MTL].path, DEF_PATH_SIZE, "%s", r.machine.c_str());
  if (def_load_machine_file() != DEF_DONE) return false;
  snprintf(g_def_files[DEF_FILE_TTL].path, DEF_PATH_SIZE, "%s", r.tools.c_str());
  return def_load_tool_file() == DEF_DONE;
}

static void BM_RunProgram(benchmark::State& state) {
  const ProgramRun& r = g_program_run;
  if (!load_program_definitions(r)) {
    state.SkipWithError("cannot read the definitions");
    return;
  }
  use_slices(r.slices);
  int nx = (int)(r.block[0] / r.pitch + 0.5) + 1, ny = (int)(r.block[1] / r.pitch + 0.5) + 1;
  for (auto _ : state) {
    state.PauseTiming();
    fx::make_grid(nx, ny, r.pitch, r.block[2], 0, 1);
    g_work.move_pitch = r.pitch;
    g_current_tool = 1;
    (void)def_activate_tool(1, 0, r.pitch);  // the fixture defines tool 1
    prepare_run(r.program.c_str(), r.block[2] + 20.0);
    state.ResumeTiming();
    if (r.high_speed) run_high_speed_command(nullptr, RUN_COMMAND_HIGH_SPEED_BASE + RUN_RESULT);
    else run_machining_command(nullptr, RUN_COMMAND_RESULT);
  }
  char label[128];
  snprintf(label, sizeof label, "heights %016llx attributes %016llx lines %016llx",
           (unsigned long long)heights_checksum(),
           (unsigned long long)bytes_checksum(g_work.attrs, g_work.cell_count),
           (unsigned long long)(g_work.line_numbers
                                    ? bytes_checksum(g_work.line_numbers,
                                                     g_work.cell_count * sizeof *g_work.line_numbers)
                                    : 0));
  state.SetLabel(label);
  state.counters["engine calls"] = (double)g_run.steps;
  state.counters["error"] = g_run.error_code;
  state.counters["peak MiB"] = peak_kib() / 1024.0;
  state.counters["slices"] = r.slices;
  use_slices(0);
}

static bool write_raster_inputs(const std::string& dir) {
  RasterJob job = raster_job_default();
  return write_text((dir + "/raster.nc").c_str(), raster_job_text(&job)) &&
         write_text((dir + "/raster.ttl").c_str(), raster_job_tool_line(&job) + "\n") &&
         write_text((dir + "/raster.ctl").c_str(), kController) &&
         write_text((dir + "/raster.mtl").c_str(), kMachine);
}

// Takes the flags of a program run out of argv; 1 when a program was named.
static int take_program_flags(int* argc, char** argv) {
  ProgramRun& r = g_program_run;
  int named = 0, kept = 1;
  for (int i = 1; i < *argc; i++) {
    std::string a = argv[i];
    auto value = [&](const char* flag, std::string* out) {
      size_t n = strlen(flag);
      if (a.compare(0, n, flag) != 0) return false;
      *out = a.substr(n);
      return true;
    };
    std::string v;
    if (value("--program=", &r.program)) named = 1;
    else if (value("--pitch=", &v)) r.pitch = atof(v.c_str());
    else if (value("--slices=", &v)) r.slices = atoi(v.c_str());
    else if (value("--run=", &v)) r.high_speed = v == "high-speed";
    else if (value("--block=", &v)) sscanf(v.c_str(), "%lf,%lf,%lf", &r.block[0], &r.block[1], &r.block[2]);
    else if (value("--tools=", &r.tools) || value("--controller=", &r.controller) || value("--machine=", &r.machine)) {
    } else if (value("--write_raster=", &v)) {
      if (!write_raster_inputs(v)) {
        fprintf(stderr, "cannot write the raster job into %s\n", v.c_str());
        exit(1);
      }
      exit(0);
    } else {
      argv[kept++] = argv[i];
    }
  }
  *argc = kept;
  if (!named) return 0;
  std::string dir = r.program.substr(0, r.program.find_last_of('/') + 1);
  if (r.tools.empty()) r.tools = dir + "raster.ttl";
  if (r.controller.empty()) r.controller = dir + "raster.ctl";
  if (r.machine.empty()) r.machine = dir + "raster.mtl";
  return 1;
}

int main(int argc, char** argv) {
  int program = take_program_flags(&argc, argv);
  if (program) {
    benchmark::ClearRegisteredBenchmarks();
    benchmark::RegisterBenchmark("BM_RunProgram", BM_RunProgram)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
