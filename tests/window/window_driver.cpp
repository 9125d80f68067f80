// window_driver.cpp - drives paldex.exe in a real window under Wine and checks what it does.
//
//   window_driver <paldex.exe> <scratch folder> <expected trace file>
//
// Starts the program, waits for its top-level window of class "PALDEX", types "?" and "/" into
// it (posted characters go through the message loop and its accelerator table), expects the
// version dialog each time, closes the window with WM_CLOSE and expects exit code 0 and the
// start-up and shutdown steps in the expected order. A second start with a settings file whose
// [Save] section holds a placement (DISPLAY 1) expects the window there; the window is moved and
// closed, and the file must then hold the new placement. Two more starts share synchronisation
// memory with this driver: in SYNC mode every copy zeroes the 9 state bytes when it starts, in
// MAPFILE mode the 120 bytes keep what was written before. A last start on damaged settings and
// definition files expects their refusals in paldex.log and an intact work block written back
// at exit. Prints "N passed, N failed".
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "bench.h"

static int g_passed, g_failed;

static void check(bool ok, const char* what) {
  printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  (ok ? g_passed : g_failed)++;
}

static HWND wait_window(DWORD pid, const char* cls, const char* title, int ms) {
  return bench_wait_process_window(pid, cls, title, ms);
}

static std::vector<std::string> read_lines(const char* path) {
  std::vector<std::string> lines;
  FILE* f = fopen(path, "r");
  if (!f) return lines;
  char buf[256];
  while (fgets(buf, sizeof buf, f)) {
    size_t n = strlen(buf);
    while (n && (buf[n - 1] == '\n' || buf[n - 1] == '\r')) buf[--n] = 0;
    if (n) lines.push_back(buf);
  }
  fclose(f);
  return lines;
}

static bool start(const char* exe, const char* dir, PROCESS_INFORMATION* pi) {
  std::string cmd = std::string("\"") + exe + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  if (CreateProcessA(exe, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir, &si, pi)) return true;
  printf("FAILED: cannot start %s (%lu)\n", exe, GetLastError());
  return false;
}

static bool end_with_close(HWND wnd, PROCESS_INFORMATION* pi) {
  PostMessageA(wnd, WM_CLOSE, 0, 0);
  DWORD waited = WaitForSingleObject(pi->hProcess, 30000);
  check(waited == WAIT_OBJECT_0, "WM_CLOSE ends the process");
  DWORD code = 12345;
  GetExitCodeProcess(pi->hProcess, &code);
  check(code == 0, "the exit code is 0");
  if (waited != WAIT_OBJECT_0) TerminateProcess(pi->hProcess, 99);
  CloseHandle(pi->hThread);
  CloseHandle(pi->hProcess);
  return code == 0;
}

static void placement_scenario(const char* exe, const char* dir) {
  std::string ini = std::string(dir) + "\\paldex.ini";
  FILE* f = fopen(ini.c_str(), "w");
  if (!f) {
    check(false, "the settings file can be written");
    return;
  }
  fputs("[Save]\nDISPLAY=1\nX=100\nY=80\nWIDE=640\nHEIGHT=480\nSHOW=1\n", f);
  fclose(f);
  PROCESS_INFORMATION pi = {};
  if (!start(exe, dir, &pi)) return;
  HWND wnd = wait_window(pi.dwProcessId, "PALDEX", nullptr, 30000);
  check(wnd != nullptr, "the window appears with a saved placement");
  if (!wnd) {
    TerminateProcess(pi.hProcess, 99);
    return;
  }
  RECT r;
  GetWindowRect(wnd, &r);
  check(r.left == 100 && r.top == 80 && r.right - r.left == 640 && r.bottom - r.top == 480,
        "[Save] DISPLAY 1 opens the window at the saved place and size");
  SetWindowPos(wnd, nullptr, 200, 150, 700, 500, SWP_NOZORDER | SWP_NOACTIVATE);
  end_with_close(wnd, &pi);
  int x = GetPrivateProfileIntA("Save", "X", -9, ini.c_str());
  int y = GetPrivateProfileIntA("Save", "Y", -9, ini.c_str());
  int w = GetPrivateProfileIntA("Save", "WIDE", -9, ini.c_str());
  int h = GetPrivateProfileIntA("Save", "HEIGHT", -9, ini.c_str());
  if (!(x == 200 && y == 150 && w == 700 && h == 500)) printf("  file holds X=%d Y=%d WIDE=%d HEIGHT=%d\n", x, y, w, h);
  check(x == 200 && y == 150 && w == 700 && h == 500, "after WM_CLOSE the file holds the new placement");
  DeleteFileA(ini.c_str());
}

static void write_settings(const char* dir, const char* text) {
  std::string ini = std::string(dir) + "\\paldex.ini";
  FILE* f = fopen(ini.c_str(), "w");
  if (f) {
    fputs(text, f);
    fclose(f);
  }
}

// Starts a copy, waits for its window and returns it running (wnd null when it never showed).
static HWND start_copy(const char* exe, const char* dir, PROCESS_INFORMATION* pi) {
  if (!start(exe, dir, pi)) return nullptr;
  HWND wnd = wait_window(pi->dwProcessId, "PALDEX", nullptr, 30000);
  if (!wnd) TerminateProcess(pi->hProcess, 99);
  return wnd;
}

static bool all_bytes(const unsigned char* p, int n, unsigned char v) {
  for (int i = 0; i < n; i++)
    if (p[i] != v) return false;
  return true;
}

static void sync_scenario(const char* exe, const char* dir) {
  const char* name = "PALDEXDRIVERSYNC";
  HANDLE map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 9, name);
  unsigned char* states = map ? (unsigned char*)MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 9) : nullptr;
  check(states != nullptr, "the driver maps the sync state block");
  if (!states) return;
  memset(states, 7, 9);
  write_settings(dir, "[Sync]\nSYNC MODE=SYNC\nSHARE NAME=PALDEXDRIVERSYNC\nSYNC TOTAL=2\nSYNC NO=1\n");
  PROCESS_INFORMATION a = {}, b = {};
  HWND wa = start_copy(exe, dir, &a);
  check(wa != nullptr && all_bytes(states, 9, 0), "SYNC: a starting copy zeroes the 9 bytes it shares");
  memset(states, 5, 9);
  write_settings(dir, "[Sync]\nSYNC MODE=SYNC\nSHARE NAME=PALDEXDRIVERSYNC\nSYNC TOTAL=2\nSYNC NO=2\n");
  HWND wb = start_copy(exe, dir, &b);
  check(wb != nullptr && all_bytes(states, 9, 0), "SYNC: a second copy under the same name zeroes them again");
  if (wa) end_with_close(wa, &a);
  if (wb) end_with_close(wb, &b);
  UnmapViewOfFile(states);
  CloseHandle(map);

  name = "PALDEXDRIVERMAP";
  map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 120, name);
  unsigned char* rec = map ? (unsigned char*)MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 120) : nullptr;
  check(rec != nullptr, "the driver maps the sync record");
  if (!rec) return;
  for (int i = 0; i < 120; i++) rec[i] = (unsigned char)(i + 1);
  write_settings(dir, "[Sync]\nSYNC MODE=MAPFILE\nSHARE NAME=PALDEXDRIVERMAP\n");
  HWND wm = start_copy(exe, dir, &a);
  bool kept = true;
  for (int i = 0; i < 120; i++) kept = kept && rec[i] == (unsigned char)(i + 1);
  check(wm != nullptr && kept, "MAPFILE: the 120 bytes keep what another copy wrote");
  if (wm) end_with_close(wm, &a);
  UnmapViewOfFile(rec);
  CloseHandle(map);
  DeleteFileA((std::string(dir) + "\\paldex.ini").c_str());
}

static void write_bytes(const std::string& path, const char* bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f) {
    fputs(bytes, f);
    fclose(f);
  }
}

static std::string read_all(const std::string& path) {
  std::string text;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  fclose(f);
  return text;
}

// Damaged settings and definition files: the program starts and ends normally, each refused
// value is a line of paldex.log, and the work block written back at exit is the default, not a
// number cut short.
static void damaged_files_scenario(const char* exe, const char* dir) {
  std::string d(dir);
  write_bytes(d + "\\paldex.ini",
              "[DMFdata]\r\nINITIAL SIZE=(0,0,0,1e19,100,30)\r\n[Define]\r\nPITCH(WORK)=1e200\r\n"
              "ANGLE-A=1e39\r\n[Sync]\r\nSYNC NO=-3000000000\r\n");
  write_bytes(d + "\\atc.ttl", "MAGAZINE 1 FLAT 10, 20\r\nMAGAZINE 2 BULL -3e38, 3e38, 10\r\n");
  write_bytes(d + "\\zezuv.ctl", "NAME(MAX20)=MILL\x82\r\nSCALE(X) 1e300\r\n");
  write_bytes(d + "\\zivar.mtl", "NAME M\x82\r\nRAPID(X) 1e39\r\n");
  DeleteFileA((d + "\\paldex.log").c_str());
  PROCESS_INFORMATION pi = {};
  HWND wnd = start_copy(exe, dir, &pi);
  check(wnd != nullptr, "the window appears with damaged settings and definition files");
  if (wnd) end_with_close(wnd, &pi);
  std::string log = read_all(d + "\\paldex.log");
  const char* expected[] = {"PITCH(WORK)", "ANGLE-A", "INITIAL SIZE", "TTL line 2: tool 2 refused",
                            "Controller file line 2", "MTL: RAPID(X)"};
  for (const char* e : expected) {
    std::string what = std::string("paldex.log names the refused ") + e;
    check(log.find(e) != std::string::npos, what.c_str());
  }
  char block[256];
  GetPrivateProfileStringA("DMFdata", "INITIAL SIZE", "", block, sizeof block, (d + "\\paldex.ini").c_str());
  if (strcmp(block, "(0,0,0,100,100,30)") != 0) printf("  INITIAL SIZE=%s\n", block);
  check(strcmp(block, "(0,0,0,100,100,30)") == 0, "the refused work block is written back as the default");
  for (const char* name : {"\\paldex.ini", "\\atc.ttl", "\\zezuv.ctl", "\\zivar.mtl", "\\paldex.log"})
    DeleteFileA((d + name).c_str());
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: window_driver <paldex.exe> <scratch folder> <expected trace>\n");
    return 2;
  }
  std::string trace = std::string(argv[2]) + "\\trace.txt";
  DeleteFileA(trace.c_str());
  SetEnvironmentVariableA("PALDEX_STARTUP_TRACE", trace.c_str());

  // Valid definition files under the default names: a missing one is reported at the first paint.
  const std::string d(argv[2]);
  write_bytes(d + "\\atc.ttl", "MAGAZINE 1 FLAT 10, 25\r\nI1\r\n");
  write_bytes(d + "\\zezuv.ctl", "PRODUCT NORMAL\r\n");
  write_bytes(d + "\\zivar.mtl", "NAME = DRIVER\r\n");
  std::string cmd = std::string("\"") + argv[1] + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(argv[1], &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, argv[2], &si, &pi)) {
    printf("FAILED: cannot start %s (%lu)\n", argv[1], GetLastError());
    return 1;
  }
  HWND main_wnd = wait_window(pi.dwProcessId, "PALDEX", nullptr, 30000);
  check(main_wnd != nullptr, "a top-level window of class PALDEX appears");
  if (main_wnd) {
    for (char key : {'?', '/'}) {
      PostMessageA(main_wnd, WM_CHAR, (WPARAM)key, 1);
      HWND dlg = wait_window(pi.dwProcessId, "#32770", nullptr, 10000);
      std::string what = std::string("typing ") + key + " opens the version dialog (command 104)";
      check(dlg != nullptr, what.c_str());
      if (dlg) {
        // The dialog is found as soon as it exists; its text is set while it initialises.
        char text[512] = "";
        for (int t = 0; t < BENCH_PATIENCE_MS && !text[0]; t += 50) {
          GetDlgItemTextA(dlg, 1089, text, sizeof text);
          if (!text[0]) Sleep(50);
        }
        char total[64] = "";
        GetDlgItemTextA(dlg, 1274, total, sizeof total);
        check(strncmp(text, "OS: Windows ", 12) == 0 && total[0] >= '1' && total[0] <= '9',
              "the version dialog shows the system and memory figures");
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
        for (int t = 0; t < BENCH_PATIENCE_MS && IsWindow(dlg); t += 50) Sleep(50);
        check(!IsWindow(dlg), "OK closes the version dialog");
      }
    }
    PostMessageA(main_wnd, WM_CLOSE, 0, 0);
  }
  DWORD waited = WaitForSingleObject(pi.hProcess, 30000);
  check(waited == WAIT_OBJECT_0, "WM_CLOSE ends the process");
  DWORD code = 12345;
  GetExitCodeProcess(pi.hProcess, &code);
  check(code == 0, "the exit code is 0");
  if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);

  std::vector<std::string> got = read_lines(trace.c_str());
  std::vector<std::string> want = read_lines(argv[3]);
  check(!want.empty() && got == want, "start-up and shutdown ran their steps in order");
  if (got != want) {
    for (size_t i = 0; i < got.size() || i < want.size(); i++)
      printf("  step %2u: got %-24s want %s\n", (unsigned)i, i < got.size() ? got[i].c_str() : "-",
             i < want.size() ? want[i].c_str() : "-");
  }
  placement_scenario(argv[1], argv[2]);
  sync_scenario(argv[1], argv[2]);
  damaged_files_scenario(argv[1], argv[2]);
  printf("%d passed, %d failed\n", g_passed, g_failed);
  return g_failed ? 1 : 0;
}
