// window_run.cpp - the window's real run against the batch run under Wine, as window_run_timing.exe:
//   window_run_timing <paldex.exe> <scratch folder> [lines] [pitch] [rounds] [slices...] [batch]
// Slices (after the rounds, one or more numbers) set threadnc for the runs in turn, -1 keeping
// the example's ON; each round runs every slice count once, so that the machine's load falls on
// all of them alike. "batch" as the last word times the batch runs alone and prints each slice
// count's speed-up over the first one given.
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
  bool batch_only = argc > 6 && strcmp(argv[argc - 1], "batch") == 0;
  std::vector<int> slice_counts;
  for (int i = 6; i < argc - (batch_only ? 1 : 0); i++) slice_counts.push_back(atoi(argv[i]));
  if (slice_counts.empty()) slice_counts.push_back(-1);
  const char* examples = getenv("PALDEX_EXAMPLES");
  if (!examples) {
    printf("PALDEX_EXAMPLES not set\n");
    return 2;
  }
  std::string dir = bench_scratch("window_run");
  if (!copy_examples(examples, dir)) return 1;
  std::string ini;
  {
    FILE* f = fopen((dir + "\\paldex.ini").c_str(), "rb");
    char buf[4096];
    size_t n;
    while (f && (n = fread(buf, 1, sizeof buf, f)) > 0) ini.append(buf, n);
    if (f) fclose(f);
  }
  write_relief(dir + "\\relief.nc", lines);
  char args[256];
  snprintf(args, sizeof args, "-D(100,100,-250,0,0,-280) -P(%g,%g) relief.nc", pitch, pitch);
  printf("relief program, %d lines, pitch %g mm\n", lines, pitch);
  size_t counts = slice_counts.size();
  std::vector<std::vector<double>> bw(counts), bc(counts), ww(counts), wc(counts);
  for (int r = 0; r < rounds; r++) {
    for (size_t c = 0; c < counts; c++) {
      // The example's settings with threadnc as this count asks (-1: as they are).
      std::string text = ini;
      size_t at = text.find("threadnc=");
      if (slice_counts[c] >= 0 && at != std::string::npos) {
        size_t end = text.find_first_of("\r\n", at);
        text.replace(at, end == std::string::npos ? std::string::npos : end - at,
                     "threadnc=" + std::to_string(slice_counts[c]));
      }
      FILE* f = fopen((dir + "\\paldex.ini").c_str(), "wb");
      if (!f) return 1;
      fwrite(text.data(), 1, text.size(), f);
      fclose(f);
      Times b, w = {};
      if (!batch_round(dir, args, &b)) return 1;
      if (!batch_only && !window_round(dir, args, &w)) return 1;
      printf("round %d, threadnc %d: batch %.2f s (cpu %.2f s)", r, slice_counts[c], b.wall, b.cpu);
      if (!batch_only) printf("  window real run %.2f s (cpu %.2f s, %d frames, %d steps)", w.wall, w.cpu, w.frames, w.steps);
      printf("\n");
      bw[c].push_back(b.wall), bc[c].push_back(b.cpu), ww[c].push_back(w.wall), wc[c].push_back(w.cpu);
    }
  }
  for (size_t c = 0; c < counts; c++) {
    double mbw = median(bw[c]), mww = median(ww[c]), mwc = median(wc[c]);
    printf("threadnc %d median: batch %.2f s (cpu %.2f s)", slice_counts[c], mbw, median(bc[c]));
    if (batch_only) {
      printf(", speed-up over threadnc %d: %.2f\n", slice_counts[0], median(bw[0]) / mbw);
      continue;
    }
    printf(", window %.2f s (cpu %.2f s)\n", mww, mwc);
    printf("  window / batch wall: %.2f; window cpu / wall: %.2f\n", mww / mbw, mwc / mww);
  }
  return 0;
}
