// window_timing.cpp - the main window's response under Wine, as window_timing.exe:
//   window_timing <paldex.exe> <scratch folder> [rounds]
// Starts the program with a new block and measures, over the rounds, the time from a view key to
// the end of its painted frame (the paint re-renders the block) and the paint's own length.
// Then, with the example definition files (PALDEX_EXAMPLES names their folder), selects a long
// raster program, starts a real run and measures the time from the pause key going down to the
// run having stopped (the window handles its queue again), split into the wait for the run's
// stop and the pause's redraw, the time of a cutting step, and the paint latency while that run
// is paused. Prints the median and the largest value in milliseconds.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "../tests/window/bench.h"

static double ms(long long ticks, long long frequency) { return 1000.0 * (double)ticks / (double)frequency; }

static void report(const char* what, std::vector<double> v) {
  if (v.empty()) {
    printf("%-40s no samples\n", what);
    return;
  }
  std::sort(v.begin(), v.end());
  printf("%-40s median %7.2f ms  max %7.2f ms  (%d rounds)\n", what, v[v.size() / 2], v.back(), (int)v.size());
}

// The median and largest paint latency of `rounds` view keys.
static void time_paints(Bench* b, int rounds, long long frequency, const char* what, const char* length_what) {
  std::vector<double> latency, length;
  BenchProbe p;
  bench_probe(b, &p);
  long long quads = p.big("render_quads"), calls = p.big("render_calls"), points = p.big("render_points");
  for (int i = 0; i < rounds; i++) {
    LARGE_INTEGER t0;
    QueryPerformanceCounter(&t0);
    // A full re-render: the view's render-due paint, as a view key or timer asks for it.
    bench_key(b, i % 2 ? '6' : '5');
    for (int t = 0; t < 5000; t += 10) {
      Sleep(10);
      if (bench_probe(b, &p) && p.big("paint_end_qpc") > t0.QuadPart) break;
    }
    if (p.big("paint_end_qpc") <= t0.QuadPart) continue;
    latency.push_back(ms(p.big("paint_end_qpc") - t0.QuadPart, frequency));
    length.push_back(ms(p.big("paint_qpc_ticks"), frequency));
  }
  report(what, latency);
  report(length_what, length);
  // What the renders handed to GDI, a paint on average: its cost goes with the polygon edges.
  if (!latency.empty())
    printf("  a paint's render: %lld quads, %lld polygon calls, %lld points\n",
           (p.big("render_quads") - quads) / (long long)latency.size(),
           (p.big("render_calls") - calls) / (long long)latency.size(),
           (p.big("render_points") - points) / (long long)latency.size());
}

static bool copy_example(const char* examples, const std::string& dir, const char* name) {
  return CopyFileA((std::string(examples) + "\\" + name).c_str(), (dir + "\\" + name).c_str(), FALSE) != 0;
}

// A raster finishing program over the example block: many short cutting moves, enough for the
// run to still cut when the pause key comes (a real run cuts a pass in a few hundred ms).
static void write_raster_program(const std::string& path) {
  FILE* f = fopen(path.c_str(), "w");
  if (!f) return;
  fputs("%\nG21 G90 G17 G40 G49 G80\nT2 M06\nG54 G00 X0. Y0. S3000 M03\nG43 H02 Z10.\nG01 Z-1. F2000.\n", f);
  for (int pass = 0; pass < 40; pass++)
    for (int row = 0; row <= 100; row++) {
      fprintf(f, "Y%d.\n", row);
      fprintf(f, "X%d.\n", row % 2 ? 0 : 100);
    }
  fputs("G00 Z50.\nM05\nM30\n%\n", f);
  fclose(f);
}

// Pause key to stopped run, over `rounds` runs; then the paints of a paused run.
static void time_pause(int rounds) {
  const char* examples = getenv("PALDEX_EXAMPLES");
  if (!examples) {
    printf("pause key to stopped run: PALDEX_EXAMPLES not set, not measured\n");
    return;
  }
  std::string dir = bench_scratch("timing_run");
  for (const char* name : {"paldex.ini", "atc.ttl", "zezuv.ctl", "zivar.mtl"})
    if (!copy_example(examples, dir, name)) {
      printf("pause key to stopped run: cannot copy %s\n", name);
      return;
    }
  std::string nc = dir + "\\raster.nc";
  write_raster_program(nc);
  Bench b;
  BenchStart how = {nullptr, false, nullptr};
  if (!bench_start(&b, dir, how)) return;
  bench_post_command(&b, 32784, 1);
  bench_post_command(&b, 32771);
  if (!bench_choose_file(&b, nc)) {
    printf("pause key to stopped run: the NC file could not be chosen\n");
    bench_close(&b);
    return;
  }
  BenchProbe p;
  bench_probe(&b, &p);
  long long frequency = p.big("qpc_frequency");
  double move_pitch = 0.0;
  std::vector<double> latency, stopped, stale, drawn, per_step;
  for (int i = 0; i < rounds; i++) {
    SetForegroundWindow(b.wnd);
    bench_post_command(&b, 32774);  // a real run
    Sleep(300);
    int seq = bench_probe_post(&b);  // answered once the run has stopped
    LARGE_INTEGER t0;
    QueryPerformanceCounter(&t0);
    keybd_event(VK_CONTROL, 0, 0, 0);  // the default pause key ([Define] STOP KEY CTRL)
    bool answered = bench_probe_wait(&b, seq, &p, 30000);
    keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
    if (!answered || !p.number("run_paused")) {
      printf("pause key to stopped run: round %d: the run %s\n", i, answered ? "was not paused" : "never stopped");
      break;
    }
    latency.push_back(ms(p.big("now_qpc") - t0.QuadPart, frequency));
    long long entered = p.big("run_entered_qpc"), stop = p.big("run_stopped_qpc"), done = p.big("pause_drawn_qpc");
    if (stop > t0.QuadPart && done >= stop) {
      stopped.push_back(ms(stop - t0.QuadPart, frequency));
      long long up = p.big("stop_key_up_qpc");  // the last read that still gave "up"
      stale.push_back(up > t0.QuadPart ? ms(up - t0.QuadPart, frequency) : 0.0);
      drawn.push_back(ms(done - stop, frequency));
    }
    if (stop > entered && entered > 0 && p.number("run_steps") > 0)
      per_step.push_back(ms(stop - entered, frequency) / p.number("run_steps"));
    if (i == 0) move_pitch = p.real("move_pitch");
    if (i == 0) time_paints(&b, 20, frequency, "view key to painted frame (paused run)", "paint length (paused run)");
    bench_key(&b, VK_ESCAPE);  // abandons the paused run
    bench_probe(&b, &p);
  }
  report("pause key to stopped run (real run)", latency);
  // The run looks at the pause key once per block and stops before the next one, so the first
  // part is up to one block's time, and under Wine up to 50 ms more: a thread that takes no input
  // messages reads a key's asynchronous state from a cache that may be that old. The second
  // part is the full re-render the pause makes.
  report("  of which: key to the run's stop", stopped);
  report("    (key still read as up after it went down)", stale);
  report("  of which: the pause's redraw", drawn);
  report("real run: time per cutting step", per_step);
  if (!per_step.empty() && move_pitch > 0.0) {
    std::sort(per_step.begin(), per_step.end());
    printf("real run: a 100 mm raster line is %.0f steps, about %.0f ms\n", 100.0 / move_pitch,
           100.0 / move_pitch * per_step[per_step.size() / 2]);
  }
  bench_close(&b);
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: window_timing <paldex.exe> <scratch folder> [rounds]\n");
    return 2;
  }
  _putenv((std::string("PALDEX_EXE=") + argv[1]).c_str());
  _putenv((std::string("PALDEX_SCRATCH=") + argv[2]).c_str());
  int rounds = argc > 3 ? atoi(argv[3]) : 30;
  std::string dir = bench_scratch("timing");
  Bench b;
  BenchStart how = {"[Define]\nSOUND=OFF\nPROGRESS BAR=OFF\n", false, nullptr};
  if (!bench_start(&b, dir, how)) return 1;
  bench_post_command(&b, 32784, 1);  // a new block, shown fitted
  BenchProbe p;
  if (!bench_probe(&b, &p)) return 1;
  time_paints(&b, rounds, p.big("qpc_frequency"), "view key to painted frame (idle)", "paint length (idle)");
  bench_close(&b);
  time_pause(rounds > 10 ? 10 : rounds);
  return 0;
}
