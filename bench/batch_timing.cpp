// batch_timing.cpp - the fixed cost of a batch run under Wine, as batch_timing.exe:
//   batch_timing <paldex.exe> <scratch folder> [rounds] [definitions folder]
// The definitions folder (default: the source tree's examples/ above build/win/bin) gives the tool
// table, controller and machine of the example; an unattended run without them does not start.
// Times, over the rounds, a whole unattended run of an empty NC program on a small block (process
// start to exit of "paldex.exe -X6 -D(10,10,5,0,0,0) empty.nc"), and as the baseline Wine's own
// cost of starting a program that makes a window and ends (this program started with --window).
// Prints the medians and the batch's cost beyond the baseline in milliseconds. Then, with the
// short example program (sample.nc of the definitions folder, 24 lines), its shown run (-X5, the
// window on the screen with its progress display) beside its unattended run (-X6), the two
// alternating round by round so that the machine's load falls on both alike.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

static LRESULT CALLBACK plain_proc(HWND wnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(wnd, msg, w, l);
}

// The baseline program: a window shown, its first messages handled, then the end.
static int plain_window(void) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = plain_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "BATCHTIMING";
  RegisterClassA(&wc);
  HWND wnd = CreateWindowA("BATCHTIMING", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                           wc.hInstance, nullptr);
  ShowWindow(wnd, SW_SHOWMINIMIZED);
  UpdateWindow(wnd);
  PostMessageA(wnd, WM_CLOSE, 0, 0);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}

// Milliseconds from process creation to its end; -1 when it failed or ran over a minute.
static double time_process(const std::string& exe, const std::string& args, const std::string& dir, DWORD* code) {
  std::string cmd = "\"" + exe + "\" " + args;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  LARGE_INTEGER f, a, b;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&a);
  if (!CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi)) return -1;
  DWORD w = WaitForSingleObject(pi.hProcess, 60000);
  QueryPerformanceCounter(&b);
  GetExitCodeProcess(pi.hProcess, code);
  if (w != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return w == WAIT_OBJECT_0 ? 1000.0 * (double)(b.QuadPart - a.QuadPart) / (double)f.QuadPart : -1;
}

static double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "--window") == 0) return plain_window();
  if (argc < 3) {
    fprintf(stderr, "usage: batch_timing <paldex.exe> <scratch folder> [rounds] [definitions folder]\n");
    return 2;
  }
  std::string exe = argv[1], dir = argv[2];
  int rounds = argc > 3 ? atoi(argv[3]) : 7;
  CreateDirectoryA(dir.c_str(), nullptr);
  FILE* f = fopen((dir + "\\empty.nc").c_str(), "w");
  if (!f) return 2;
  fputs("%\nM30\n%\n", f);
  fclose(f);
  std::string defs = argc > 4 ? argv[4] : exe.substr(0, exe.find_last_of("\\/") + 1) + "..\\..\\..\\examples";
  for (const char* name : {"atc.ttl", "zezuv.ctl", "zivar.mtl"}) {
    if (!CopyFileA((defs + "\\" + name).c_str(), (dir + "\\" + name).c_str(), FALSE)) {
      fprintf(stderr, "cannot copy %s from %s\n", name, defs.c_str());
      return 2;
    }
  }
  f = fopen((dir + "\\paldex.ini").c_str(), "w");
  if (f) {
    fputs("[Table]\nTOOL_TABLE=atc.ttl\nCONTROLLER_TABLE=zezuv.ctl\nMACHINE_TABLE=zivar.mtl\n", f);
    fputs("[Define]\nSOUND=OFF\n", f);
    fclose(f);
  }
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::vector<double> batch, plain;
  DWORD code = 0;
  for (int i = 0; i < rounds; i++) {
    double t = time_process(exe, "-X6 -D(10,10,5,0,0,0) empty.nc", dir, &code);
    if (t < 0 || code != 0) {
      printf("the batch run failed (exit code %lu)\n", code);
      return 1;
    }
    batch.push_back(t);
    plain.push_back(time_process(self, "--window", dir, &code));
  }
  double b = median(batch), p = median(plain);
  printf("%-44s median %8.1f ms  (%d rounds)\n", "batch run of an empty program", b, rounds);
  printf("%-44s median %8.1f ms\n", "a program that makes a window and ends", p);
  printf("%-44s        %8.1f ms  (goal: under 1000 ms)\n", "fixed cost of the batch beyond Wine's own", b - p);
  if (!CopyFileA((defs + "\\sample.nc").c_str(), (dir + "\\sample.nc").c_str(), FALSE)) {
    printf("no sample.nc in %s: no shown run timed\n", defs.c_str());
    return 0;
  }
  const char* block = " -D(100,100,-250,0,0,-280) sample.nc -O sample.dmf";
  std::vector<double> unattended, shown;
  for (int i = 0; i < rounds; i++) {
    double u = time_process(exe, std::string("-X6") + block, dir, &code);
    if (u < 0 || code != 0) {
      printf("the -X6 run of sample.nc failed (exit code %lu)\n", code);
      return 1;
    }
    double s = time_process(exe, std::string("-X5") + block, dir, &code);
    if (s < 0 || code != 0) {
      printf("the -X5 run of sample.nc failed (exit code %lu)\n", code);
      return 1;
    }
    unattended.push_back(u);
    shown.push_back(s);
  }
  double u = median(unattended), s = median(shown);
  printf("%-44s median %8.1f ms\n", "sample.nc unattended (-X6)", u);
  printf("%-44s median %8.1f ms\n", "sample.nc shown (-X5)", s);
  printf("%-44s        %8.1f ms  (goal: under 300 ms)\n", "shown beyond unattended", s - u);
  return 0;
}
