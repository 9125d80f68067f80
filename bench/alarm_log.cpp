// alarm_log.cpp - the cost of a cutter radius compensation alarm in a batch run under Wine, as
// alarm_timing.exe:
//   alarm_timing <paldex.exe> <scratch folder> [alarms] [rounds] [definitions folder]
// Two programs of the same length over the example block, in G41 with the 10 mm D01, each a
// pocket outline repeated above the work (nothing is cut, so the time is the interpreter's, the
// compensation's and the findings'): in the first the pocket's top wall has a slot 4 mm wide that
// the tool cannot enter (two alarms per outline: its end and the way out, each a line of
// paldex.log and an entry of alarm.txt), in the second the slot is 14 mm wide (no alarm). Both
// run with paldex.exe -X6, the two alternating round by round so that the machine's load falls
// on both alike; prints the medians, the alarms the log holds and the cost of one alarm.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

static double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// Seconds from process creation to its end; -1 when it failed or ran over ten minutes.
static double time_process(const std::string& exe, const std::string& args, const std::string& dir, DWORD* code) {
  std::string cmd = "\"" + exe + "\" " + args;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  LARGE_INTEGER f, a, b;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&a);
  if (!CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi)) return -1;
  DWORD w = WaitForSingleObject(pi.hProcess, 600000);
  QueryPerformanceCounter(&b);
  GetExitCodeProcess(pi.hProcess, code);
  if (w != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return w == WAIT_OBJECT_0 ? (double)(b.QuadPart - a.QuadPart) / (double)f.QuadPart : -1;
}

// outlines pocket outlines; slot_x the slot's far wall (34: 4 mm wide, an alarm at its end and
// one on the way out; 44: 14 mm, none).
static bool write_program(const std::string& path, int outlines, int slot_x) {
  FILE* f = fopen(path.c_str(), "w");
  if (!f) return false;
  fputs("%\nG21 G90 G17 G40 G49 G80\nT2 M06\nG54 G00 X-20. Y-20. S3000 M03\nG43 H02 Z10.\nG41 D01 G01 F1000.\n", f);
  for (int i = 0; i < outlines; i++)
    fprintf(f, "X0. Y0.\nX50.\nY30.\nX%d.\nY40.\nX30.\nY30.\nX0.\n", slot_x);
  fputs("Y0.\nG40 X-20. Y-20.\nG00 Z50.\nM05\nM30\n%\n", f);
  return fclose(f) == 0;
}

static size_t count_in_file(const std::string& path, const char* what) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return 0;
  std::string bytes;
  char buf[1 << 16];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  fclose(f);
  size_t count = 0;
  for (size_t at = bytes.find(what); at != std::string::npos; at = bytes.find(what, at + 1)) count++;
  return count;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: alarm_timing <paldex.exe> <scratch folder> [alarms] [rounds] [definitions folder]\n");
    return 2;
  }
  std::string exe = argv[1], dir = argv[2];
  int alarms = argc > 3 ? atoi(argv[3]) : 100000;
  int rounds = argc > 4 ? atoi(argv[4]) : 3;
  std::string defs = argc > 5 ? argv[5] : exe.substr(0, exe.find_last_of("\\/") + 1) + "..\\..\\..\\examples";
  CreateDirectoryA(dir.c_str(), nullptr);
  for (const char* name : {"paldex.ini", "atc.ttl", "zezuv.ctl", "zivar.mtl"}) {
    if (!CopyFileA((defs + "\\" + name).c_str(), (dir + "\\" + name).c_str(), FALSE)) {
      fprintf(stderr, "cannot copy %s from %s\n", name, defs.c_str());
      return 2;
    }
  }
  // The alarms go to alarm.txt too, whatever the example sets (the last line of a key holds).
  FILE* ctl = fopen((dir + "\\zezuv.ctl").c_str(), "a");
  if (!ctl) return 2;
  fputs("\nCHECK RADIUS OFFSET = STOP+LIST\n", ctl);
  fclose(ctl);
  int outlines = alarms / 2 > 0 ? alarms / 2 : 1;
  if (!write_program(dir + "\\alarms.nc", outlines, 34) || !write_program(dir + "\\plain.nc", outlines, 44)) return 2;
  const std::string block = "-X6 -D(100,100,-250,0,0,-280) ";
  std::vector<double> with, without;
  size_t logged = 0;
  DWORD code = 0;
  for (int r = 0; r < rounds; r++) {
    DeleteFileA((dir + "\\paldex.log").c_str());
    double a = time_process(exe, block + "alarms.nc", dir, &code);
    if (a < 0 || code != 0) {
      printf("the run with alarms failed (exit code %lu)\n", code);
      return 1;
    }
    logged = count_in_file(dir + "\\paldex.log", "INTERFERENCE IN RADIUS");
    DeleteFileA((dir + "\\paldex.log").c_str());
    double p = time_process(exe, block + "plain.nc", dir, &code);
    if (p < 0 || code != 0) {
      printf("the run without alarms failed (exit code %lu)\n", code);
      return 1;
    }
    if (count_in_file(dir + "\\paldex.log", "INTERFERENCE IN RADIUS")) printf("the program without alarms raised some\n");
    printf("round %d: with alarms %.2f s, without %.2f s\n", r, a, p);
    with.push_back(a), without.push_back(p);
  }
  double a = median(with), p = median(without);
  printf("%d outlines (%d program lines), %zu alarms in paldex.log\n", outlines, outlines * 8 + 10, logged);
  printf("median: with alarms %.2f s, without %.2f s\n", a, p);
  if (logged) printf("cost of one alarm: %.1f us (goal: 10 us or less)\n", (a - p) * 1e6 / (double)logged);
  return 0;
}
