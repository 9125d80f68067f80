// sound_editor_timing.cpp - the cost of sound and of the external editor under Wine, as
// sound_editor_timing.exe:
//   sound_editor_timing <paldex.exe> <scratch folder> <wave folder> <stand-in editor> [rounds
//                       [lines [start|run]]]
// 1. Start-up with SOUND=ON (the twenty wave files of the wave folder beside the settings) beside
//    SOUND=OFF: the time from the process start to the first settled paint, median of the rounds.
// 2. A real run of a 10,000-line program (or of lines lines) with SOUND on beside off, and with
//    the stand-in editor (as TeraPad) following it beside no editor: the run's time and the extra
//    per line.
// "start" or "run" measures only the one part.
// PALDEX_EXAMPLES names the example definition files' folder.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../tests/window/bench.h"

namespace {

const char* k_sounds[] = {"aircut1", "cutting1", "grinder1", "grinder2", "grindoff", "hake",    "hera1",
                          "hera2",   "heraoku",  "kanoku",   "paper",    "paperoku", "pi",      "pokin",
                          "toolchg", "press",    "touch",    "welding",  "weldoku",  "workset"};
int k_lines = 10000;

double now_ms(void) {
  LARGE_INTEGER t, f;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  return 1000.0 * (double)t.QuadPart / (double)f.QuadPart;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Short feed moves in the air above the block: the run's time is the reading and following.
std::string long_program(void) {
  std::string s = "%\nG21 G90 G17 G40 G49 G80\nT2 M06\nG54 G00 X0. Y0. S3000 M03\nG43 H02 Z40.\nG01 F5000.\n";
  char b[64];
  for (int k = 0; (int)std::count(s.begin(), s.end(), '\n') < k_lines - 3; k++) {
    snprintf(b, sizeof b, "X%d.%d\n", (k / 10) % 100, k % 10);
    s += b;
  }
  return s + "M30\n%\n";
}

std::string g_exe_dir, g_examples, g_waves, g_standin;

std::string folder(const std::string& scratch, const char* name, bool sounds) {
  std::string dir = scratch + "\\" + name;
  CreateDirectoryA(dir.c_str(), nullptr);
  for (const char* n : {"atc.ttl", "zezuv.ctl", "zivar.mtl"})
    CopyFileA((g_examples + "\\" + n).c_str(), (dir + "\\" + n).c_str(), FALSE);
  for (const char* s : k_sounds) {
    std::string n = std::string("\\") + s + ".wav";
    if (sounds) CopyFileA((g_waves + n).c_str(), (dir + n).c_str(), FALSE);
    else DeleteFileA((dir + n).c_str());
  }
  return dir;
}

// The example settings with keys put into their [Define] section, and more sections after it.
std::string settings(const std::string& define, const std::string& sections = "") {
  std::string ini = bench_read_text(g_examples + "\\paldex.ini");
  size_t at = ini.find("[Define]");
  if (at == std::string::npos) ini += "\n[Define]\n", at = ini.size() - 9;
  size_t end = ini.find('\n', at);
  ini.insert(end + 1, "PROGRESS BAR=OFF\nTOOL DISPLAY=OFF\n" + define);
  return ini + "\n" + sections;
}

bool settled(Bench* b) {
  BenchProbe p;
  for (int t = 0; t < 20000; t += 5) {
    if (bench_probe(b, &p) && p.number("settled_paints") > 0) return true;
    Sleep(5);
  }
  return false;
}

double start_time(const std::string& dir, const std::string& ini) {
  Bench b = {};
  double t0 = now_ms();
  BenchStart how = {ini.c_str(), true, nullptr};
  if (!bench_start(&b, dir, how) || !settled(&b)) return -1.0;
  double t = now_ms() - t0;
  if (bench_close(&b) != 0) bench_kill(&b);
  return t;
}

double run_time(const std::string& dir, const std::string& ini) {
  Bench b = {};
  BenchStart how = {ini.c_str(), true, nullptr};
  if (!bench_start(&b, dir, how) || !settled(&b)) return -1.0;
  bench_post_command(&b, 32784, 1);  // the example block
  bench_post_command(&b, 32771);
  if (!bench_choose_file(&b, dir + "\\long.nc")) return -1.0;
  BenchProbe p;
  bench_probe(&b, &p);
  Sleep(500);  // the editor, when there is one, has its window
  double t0 = now_ms();
  bench_post_command(&b, 32774);
  double t = -1.0;
  for (int k = 0; k < 6000; k++) {
    // The probe answers after the run command started the run: an idle mode means it ended
    // (a program in the air cuts nothing, so no cutting step says so).
    if (bench_probe(&b, &p) && p.number("run_mode") == 0) {
      t = now_ms() - t0;
      break;
    }
    Sleep(10);
  }
  if (bench_close(&b) != 0) bench_kill(&b);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: sound_editor_timing <paldex.exe> <scratch> <wave folder> <stand-in editor> [rounds]\n");
    return 2;
  }
  _putenv((std::string("PALDEX_EXE=") + argv[1]).c_str());
  std::string scratch = argv[2];
  g_waves = argv[3];
  g_standin = argv[4];
  int rounds = argc > 5 ? atoi(argv[5]) : 5;
  if (argc > 6) k_lines = atoi(argv[6]);
  std::string part = argc > 7 ? argv[7] : "";
  const char* examples = getenv("PALDEX_EXAMPLES");
  if (!examples) {
    fprintf(stderr, "PALDEX_EXAMPLES is not set\n");
    return 2;
  }
  g_examples = examples;
  CreateDirectoryA(scratch.c_str(), nullptr);

  if (part != "run") {
    std::vector<double> off, on;
    std::string quiet = folder(scratch, "start_off", false), loud = folder(scratch, "start_on", true);
    for (int r = 0; r < rounds; r++) {
      off.push_back(start_time(quiet, settings("SOUND=OFF\n")));
      on.push_back(start_time(loud, settings("SOUND=ON\n")));
    }
    printf("start-up, SOUND=OFF        median %8.1f ms\n", median(off));
    printf("start-up, SOUND=ON         median %8.1f ms  (%+.1f ms)\n", median(on), median(on) - median(off));
  }
  if (part == "start") return 0;

  std::string plain = folder(scratch, "run_plain", true), followed = folder(scratch, "run_editor", true);
  bench_write_text(plain + "\\long.nc", long_program());
  bench_write_text(followed + "\\long.nc", long_program());
  std::string editor = followed + "\\TeraPad.exe";
  CopyFileA(g_standin.c_str(), editor.c_str(), FALSE);
  std::string with_editor = "[ExecEditor]\nEXEC_PROGRAM=" + editor + "\nEXEC_OPTION=%1\nSELECT OPEN=YES\nCLOSE END=YES\n";
  std::vector<double> quiet_run, loud_run, editor_run;
  for (int r = 0; r < rounds; r++) {
    quiet_run.push_back(run_time(plain, settings("SOUND=OFF\n")));
    loud_run.push_back(run_time(plain, settings("SOUND=ON\n")));
    DeleteFileA((editor + ".log").c_str());
    editor_run.push_back(run_time(followed, settings("SOUND=OFF\n", with_editor)));
  }
  double q = median(quiet_run), l = median(loud_run), e = median(editor_run);
  printf("RUN_REAL %d lines, SOUND=OFF  median %8.1f ms\n", k_lines, q);
  printf("RUN_REAL %d lines, SOUND=ON   median %8.1f ms  (%+.1f ms)\n", k_lines, l, l - q);
  printf("RUN_REAL %d lines, editor     median %8.1f ms  (%+.4f ms a line)\n", k_lines, e, (e - q) / k_lines);
  return 0;
}
