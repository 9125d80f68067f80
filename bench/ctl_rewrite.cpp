// Cost of rewriting a controller file of 2,000 MEMORY lines (1,000 D and 1,000 H entries with
// wear), every entry changed, and of the definition-file watcher's look at four files (what
// every paint of the main window costs). Built as a Google Benchmark program natively; with
// CTL_REWRITE_TIMING_MAIN the same case runs from a plain main (the Windows build under Wine).
#include <chrono>
#include <cstdio>
#include <string>

#include "definitions/controller.h"
#include "definitions/ctl_rewrite.h"
#include "definitions/def_watch.h"
#include "shell/os.h"

namespace {

const char* const k_path = "bench_rewrite.CTL";

// Writes the file, loads it into g_controller and changes every entry.
void prepare(void) {
  std::string text = "TOOL OFFSET MEMORY = C\r\n";
  char line[80];
  for (int n = 0; n < 1000; n++) {
    snprintf(line, sizeof line, "MEMORY D%02d= %f,%f\r\n", n, n * 0.5, n * 0.001);
    text += line;
    snprintf(line, sizeof line, "MEMORY H%02d= %f,%f\r\n", n, n * 0.25, n * 0.002);
    text += line;
  }
  app_os_write_file(k_path, text.data(), text.size());
  def_init_controller(&g_controller);
  def_set_file_path(DEF_FILE_CTL, k_path);
  (void)def_load_controller_file();  // written just above; the rewrite figures would show a missing file
}

void change_all(float delta) {
  for (int n = 1; n < CTL_TABLE_SIZE; n++) g_controller.d_offsets[n] += delta;
}

// Four loaded, unchanged files for the watcher.
void prepare_watch(void) {
  for (int which = DEF_FILE_TTL; which <= DEF_FILE_MTL; which++) {
    def_set_file_path(which, k_path);
    app_os_file_write_time(k_path, &g_def_files[which].write_time);
    g_def_files[which].load_state = DEF_FILE_LOADED;
  }
}

int watch_all(void) {
  int events = 0;
  for (int which = DEF_FILE_TTL; which <= DEF_FILE_MTL; which++) events += def_watch_event(which);
  return events;
}

void cleanup(void) {
  app_os_remove_file(k_path);
  app_os_remove_file("bench_rewrite.CTL.bak");
}

}  // namespace

#ifndef CTL_REWRITE_TIMING_MAIN
#include <benchmark/benchmark.h>

static void BM_Rewrite2000Lines(benchmark::State& state) {
  prepare();
  for (auto _ : state) {
    change_all(0.125f);
    if (def_rewrite_ctl_offsets(DEF_REWRITE_D) != DEF_REWRITE_DONE) state.SkipWithError("rewrite failed");
  }
  cleanup();
}
BENCHMARK(BM_Rewrite2000Lines)->Unit(benchmark::kMillisecond);

static void BM_WatchFourFiles(benchmark::State& state) {
  prepare();
  prepare_watch();
  for (auto _ : state) benchmark::DoNotOptimize(watch_all());
  cleanup();
}
BENCHMARK(BM_WatchFourFiles)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
#else
int main() {
  prepare();
  const int rounds = 50;
  double best = 1e9, total = 0;
  for (int i = 0; i < rounds; i++) {
    change_all(0.125f);
    auto t0 = std::chrono::steady_clock::now();
    int r = def_rewrite_ctl_offsets(DEF_REWRITE_D);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (r != DEF_REWRITE_DONE) {
      printf("rewrite failed\n");
      return 1;
    }
    total += ms;
    if (ms < best) best = ms;
  }
  printf("rewrite of 2000 MEMORY lines: best %.3f ms, mean %.3f ms (%d rounds)\n", best, total / rounds, rounds);
  prepare_watch();
  const int looks = 2000;
  int events = 0;
  auto w0 = std::chrono::steady_clock::now();
  for (int i = 0; i < looks; i++) events += watch_all();
  double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - w0).count() / looks;
  printf("watcher look at four files: %.1f us per paint (%d events)\n", us, events);
  cleanup();
  return 0;
}
#endif
