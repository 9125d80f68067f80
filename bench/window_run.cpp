// window_run.cpp - the window's real run against the batch run under Wine, as window_run_timing.exe:
//   window_run_timing <paldex.exe> <scratch folder> [lines] [pitch] [rounds]
// With the example definition files (PALDEX_EXAMPLES names their folder, threadnc=ON as they
// set it) and a relief finishing program of about `lines` lines (default 15,000: a 6 mm ball end
// mill over a gently curved surface in zig-zag passes along X), on the example block at the grid
// and move pitch (default 0.1 mm):
//   batch   paldex.exe -X6 on the program, process start to exit (start-up included);
//   window  the program started with the block and the program selected, the real run (the
//           command of its menu) from the command to the run's end, the tool shown.
// Prints each round's wall and processor time (all threads of the process) and the medians, the
// window's wall time over the batch's and its processor time over its own wall time, and the
// frames the window's run drew.
#include <windows.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "../tests/window/bench.h"

enum { CMD_RUN_REAL = 32774 };

// Processor time of the program's process so far, every thread, kernel and user. Wine's
// GetProcessTimes leaves out threads of another process, so the time is read where the system
// keeps it: the unix process (found by the program's path in its command line) in /proc, which
// Wine shows as Z:\proc. -1 when it is not found.
static std::string s_exe;
static std::string read_small(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return std::string();
  char buf[4096];
  size_t n = fread(buf, 1, sizeof buf, f);
  fclose(f);
  return std::string(buf, n);
}
static double cpu_seconds(HANDLE) {
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA("Z:\\proc\\*", &d);
  if (h == INVALID_HANDLE_VALUE) return -1.0;
  double found = -1.0;
  do {
    if (d.cFileName[0] < '0' || d.cFileName[0] > '9') continue;
    std::string dir = std::string("Z:\\proc\\") + d.cFileName;
    std::string cmd = read_small(dir + "\\cmdline");
    std::string first = cmd.substr(0, cmd.find('\0'));
    if (_stricmp(first.c_str(), s_exe.c_str()) != 0) continue;
    std::string stat = read_small(dir + "\\stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    // Fields after the command name: state (3) ... utime (14), stime (15), in clock ticks.
    unsigned long long utime = 0, stime = 0;
    const char* q = stat.c_str() + close + 2;
    for (int field = 3; field < 14 && q; field++) {
      q = strchr(q, ' ');
      if (q) q++;
    }
    if (!q || sscanf(q, "%llu %llu", &utime, &stime) != 2) continue;
    found = (double)(utime + stime) / 100.0;
    break;
  } while (FindNextFileA(h, &d));
  FindClose(h);
  return found;
}

static double now_seconds(void) {
  LARGE_INTEGER t, f;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  return (double)t.QuadPart / (double)f.QuadPart;
}

// The relief: passes along X every step-over in Y, each cut into segments whose Z follows
// z = -1 - 0.6 sin(x / 9) cos(y / 13) (work coordinates, below the block's top at 0).
static void write_relief(const std::string& path, int lines) {
  FILE* f = fopen(path.c_str(), "w");
  if (!f) return;
  fputs("%\nG21 G90 G17 G40 G49 G80\nT1 M06\nG54 G00 X0. Y0. S3000 M03\nG43 H01 Z10.\nG01 Z-1. F2000.\n", f);
  const int passes = 51;  // every 2 mm over 100 mm
  int segments = lines / passes - 1;
  if (segments < 2) segments = 2;
  for (int p = 0; p < passes; p++) {
    double y = 2.0 * p;
    fprintf(f, "Y%.3f\n", y);
    for (int s = 1; s <= segments; s++) {
      double t = (double)s / segments, x = p % 2 ? 100.0 * (1.0 - t) : 100.0 * t;
      fprintf(f, "X%.3f Z%.3f\n", x, -1.0 - 0.6 * sin(x / 9.0) * cos(y / 13.0));
    }
  }
  fputs("G00 Z50.\nM05\nM30\n%\n", f);
  fclose(f);
}

static bool copy_examples(const char* examples, const std::string& dir) {
  for (const char* name : {"paldex.ini", "atc.ttl", "zezuv.ctl", "zivar.mtl"})
    if (!CopyFileA((std::string(examples) + "\\" + name).c_str(), (dir + "\\" + name).c_str(), FALSE)) {
      printf("cannot copy %s\n", name);
      return false;
    }
  return true;
}

struct Times {
  double wall, cpu;
  int frames, steps;
};

static double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The batch run: wall and processor time of the whole process.
static bool batch_round(const std::string& dir, const std::string& args, Times* t) {
  PROCESS_INFORMATION pi;
  double t0 = now_seconds();
  if (!bench_start_batch(dir, "-X6 " + args + " -O batch.dmf", &pi)) return false;
  // Its processor time is read while it lives, every 20 ms: the last reading misses at most that.
  t->cpu = 0.0;
  while (WaitForSingleObject(pi.hProcess, 20) == WAIT_TIMEOUT) {
    double c = cpu_seconds(pi.hProcess);
    if (c > t->cpu) t->cpu = c;
  }
  t->wall = now_seconds() - t0;
  t->frames = t->steps = 0;
  bool ended = false;
  DWORD code = bench_end_batch(&pi, 1000, &ended);
  if (!ended || code != 0) printf("batch: ended %d with %lu\n", ended, (unsigned long)code);
  return ended && code == 0;
}

// The window's real run: from the command to the run's end.
static bool window_round(const std::string& dir, const std::string& args, Times* t) {
  Bench b;
  BenchStart how = {nullptr, false, args.c_str()};
  if (!bench_start(&b, dir, how)) return false;
  BenchProbe p;
  // The command line's block and program are taken by the start-up work after the first paint.
  for (int i = 0; i < 100 && bench_probe(&b, &p) && p.number("nc_selected") != 1; i++) Sleep(100);
  if (p.number("nc_selected") != 1) {
    printf("window: the program was not selected\n");
    bench_kill(&b);
    return false;
  }
  SetForegroundWindow(b.wnd);
  double c0 = cpu_seconds(b.pi.hProcess), t0 = now_seconds();
  bench_post_command(&b, CMD_RUN_REAL);
  bool done = false;
  for (int i = 0; i < 6000 && !done; i++) {
    int seq = bench_probe_post(&b);
    if (!bench_probe_wait(&b, seq, &p, 600000)) break;
    done = !p.number("run_busy") && !p.number("run_mode");
    if (!done) Sleep(100);
  }
  t->wall = now_seconds() - t0;
  t->cpu = cpu_seconds(b.pi.hProcess) - c0;
  t->frames = p.number("run_frames");
  t->steps = p.number("run_steps");
  if (!done) printf("window: the run did not end\n");
  bench_close(&b);
  return done;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: window_run_timing <paldex.exe> <scratch folder> [lines] [pitch] [rounds]\n");
    return 2;
  }
  _putenv((std::string("PALDEX_EXE=") + argv[1]).c_str());
  s_exe = argv[1];
  _putenv((std::string("PALDEX_SCRATCH=") + argv[2]).c_str());
  int lines = argc > 3 ? atoi(argv[3]) : 15000;
  double pitch = argc > 4 ? atof(argv[4]) : 0.1;
  int rounds = argc > 5 ? atoi(argv[5]) : 3;
  const char* examples = getenv("PALDEX_EXAMPLES");
  if (!examples) {
    printf("PALDEX_EXAMPLES not set\n");
    return 2;
  }
  std::string dir = bench_scratch("window_run");
  if (!copy_examples(examples, dir)) return 1;
  write_relief(dir + "\\relief.nc", lines);
  char args[256];
  snprintf(args, sizeof args, "-D(100,100,-250,0,0,-280) -P(%g,%g) relief.nc", pitch, pitch);
  printf("relief program, %d lines, pitch %g mm\n", lines, pitch);
  std::vector<double> bw, bc, ww, wc;
  for (int r = 0; r < rounds; r++) {
    Times b, w;
    if (!batch_round(dir, args, &b) || !window_round(dir, args, &w)) return 1;
    printf("round %d: batch %.2f s (cpu %.2f s)  window real run %.2f s (cpu %.2f s, %d frames, %d steps)\n", r,
           b.wall, b.cpu, w.wall, w.cpu, w.frames, w.steps);
    bw.push_back(b.wall), bc.push_back(b.cpu), ww.push_back(w.wall), wc.push_back(w.cpu);
  }
  double mbw = median(bw), mww = median(ww), mwc = median(wc);
  printf("median: batch %.2f s (cpu %.2f s), window %.2f s (cpu %.2f s)\n", mbw, median(bc), mww, mwc);
  printf("window / batch wall: %.2f; window cpu / wall: %.2f\n", mww / mbw, mwc / mww);
  return 0;
}
