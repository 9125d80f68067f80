// view_window_driver.cpp - paldex.exe shows the block shaded in its window.
//
//   view_window_driver <paldex.exe> <folder with the example settings>
//
// Starts the program on the example settings, asks for a new block from the settings' block
// definition (command 32784 with the empty work path handed over), takes a screenshot of the window's client area
// from the screen, saves it as view_window.png and checks it: not black, and the block's
// silhouette where the projection of the example block puts it (worked out here from the
// settings: 100 x 100 x 30 mm at pitch 0.5, azimuth 315, elevation 45, perspective on, fitted to
// 0.9 of the view). Closes the program and expects exit code 0. Prints "N passed, N failed".
#include <windows.h>

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "view/view.h"

static int g_passed, g_failed;

static void check(bool ok, const char* what) {
  printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  (ok ? g_passed : g_failed)++;
}

struct Found {
  DWORD pid;
  HWND wnd;
};

static BOOL CALLBACK find_proc(HWND wnd, LPARAM param) {
  Found* f = (Found*)param;
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  char cls[64];
  GetClassNameA(wnd, cls, sizeof cls);
  if (pid == f->pid && strcmp(cls, "PALDEX") == 0 && IsWindowVisible(wnd)) {
    f->wnd = wnd;
    return FALSE;
  }
  return TRUE;
}

static HWND wait_window(DWORD pid, int ms) {
  for (int t = 0; t < ms; t += 50) {
    Found f = {pid, nullptr};
    EnumWindows(find_proc, (LPARAM)&f);
    if (f.wnd) return f.wnd;
    Sleep(50);
  }
  return nullptr;
}

// The example view: the block's corners projected with the screen basis of azimuth 315 and
// elevation 45 and an eye at D along the view direction.
struct ExampleView {
  double cx, cy, cz, D, scale, ox, oy;
  double R[3], U[3], V[3];
  ExampleView(int client_w, int client_h) {
    const double a = 315 * 3.14159265358979323846 / 180, e = 45 * 3.14159265358979323846 / 180;
    R[0] = cos(a), R[1] = -sin(a), R[2] = 0;
    U[0] = sin(a) * cos(e), U[1] = cos(a) * cos(e), U[2] = sin(e);
    V[0] = -sin(a) * sin(e), V[1] = -cos(a) * sin(e), V[2] = cos(e);
    int nodes = (int)(100 / 0.5 + 1.5);  // 201 nodes along X and Y
    cx = cy = nodes * 0.5 / 2, cz = 15;
    D = std::max(300.0, std::max(20 * cx, 10 * 30.0));
    ox = (140 + client_w) / 2 + 0.5, oy = (15 + client_h) / 2 + 0.5;
    scale = 1;
    int x0, y0, x1, y1;
    box(&x0, &y0, &x1, &y1);
    double bw = std::max(1, x1 - x0), bh = std::max(1, y1 - y0);
    scale = std::min(0.9 * (client_w - 140) / bw, 0.9 * (client_h - 15) / bh);
  }
  void project(double x, double y, double z, int* sx, int* sy) const {
    double d[3] = {x - cx, y - cy, z - cz};
    double u = d[0] * R[0] + d[1] * R[1], v = d[0] * U[0] + d[1] * U[1] + d[2] * U[2];
    double f = scale * D / (D - (d[0] * V[0] + d[1] * V[1] + d[2] * V[2]));
    *sx = (int)(ox + f * u), *sy = (int)(oy - f * v);
  }
  void box(int* x0, int* y0, int* x1, int* y1) const {
    *x0 = *y0 = 1 << 30, *x1 = *y1 = -(1 << 30);
    for (int k = 0; k < 8; k++) {
      int sx, sy;
      project(k & 1 ? 100 : 0, k & 2 ? 100 : 0, k & 4 ? 30 : 0, &sx, &sy);
      *x0 = std::min(*x0, sx), *x1 = std::max(*x1, sx), *y0 = std::min(*y0, sy), *y1 = std::max(*y1, sy);
    }
  }
};

// The client area as the screen shows it, as RGB rows.
static bool screenshot(HWND wnd, int w, int h, std::vector<uint8_t>* rgb) {
  POINT p = {0, 0};
  ClientToScreen(wnd, &p);
  HDC screen = GetDC(nullptr);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, dib);
  BOOL ok = BitBlt(mem, 0, 0, w, h, screen, p.x, p.y, SRCCOPY);
  GdiFlush();
  rgb->assign((size_t)3 * w * h, 0);
  const uint8_t* s = (const uint8_t*)bits;
  for (size_t k = 0; k < (size_t)w * h; k++) {
    (*rgb)[3 * k] = s[4 * k + 2], (*rgb)[3 * k + 1] = s[4 * k + 1], (*rgb)[3 * k + 2] = s[4 * k];
  }
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(dib);
  ReleaseDC(nullptr, screen);
  return ok != 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: view_window_driver <paldex.exe> <folder>\n");
    return 2;
  }
  std::string cmd = std::string("\"") + argv[1] + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(argv[1], &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, argv[2], &si, &pi)) {
    printf("FAILED: cannot start %s (%lu)\n", argv[1], GetLastError());
    return 1;
  }
  HWND wnd = wait_window(pi.dwProcessId, 30000);
  check(wnd != nullptr, "the main window appears");
  if (wnd) {
    // A window of a known size, then the block of the settings.
    SetWindowPos(wnd, HWND_TOP, 0, 0, 900, 700, SWP_SHOWWINDOW);
    DWORD_PTR r = 0;
    SendMessageTimeoutA(wnd, WM_COMMAND, 32784, 1, SMTO_NORMAL, 20000, &r);
    Sleep(1500);  // the window surface reaches the X screen asynchronously
    RECT c;
    GetClientRect(wnd, &c);
    std::vector<uint8_t> rgb;
    check(screenshot(wnd, c.right, c.bottom, &rgb), "a screenshot of the client area");
    std::vector<uint8_t*> rows(c.bottom);
    for (int y = 0; y < c.bottom; y++) rows[y] = &rgb[(size_t)3 * c.right * y];
    check(view_write_png("view_window.png", rows.data(), c.right, c.bottom) == 1, "the screenshot is saved");
    // The view area: not black, and its non-background pixels where the block projects.
    long black = 0, total = 0;
    int x0 = c.right, y0 = c.bottom, x1 = -1, y1 = -1;
    for (int y = 15; y < c.bottom; y++)
      for (int x = 140; x < c.right; x++) {
        const uint8_t* p = &rgb[(size_t)3 * (y * c.right + x)];
        total++;
        if (!p[0] && !p[1] && !p[2]) black++;
        if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    check(total > 0 && black * 100 < total, "the view is not black");
    ExampleView ev(c.right, c.bottom);
    int ex0, ey0, ex1, ey1;
    ev.box(&ex0, &ey0, &ex1, &ey1);
    printf("  silhouette %d,%d - %d,%d; projection %d,%d - %d,%d\n", x0, y0, x1, y1, ex0, ey0, ex1, ey1);
    check(abs(x0 - ex0) <= 2 && abs(y0 - ey0) <= 2 && abs(x1 - ex1) <= 2 && abs(y1 - ey1) <= 2,
          "the block's silhouette lies where the projection puts it");
    // The top face in its shade: the work colour itself at this view.
    int tx, ty;
    ev.project(50, 50, 30, &tx, &ty);
    const uint8_t* p = &rgb[(size_t)3 * (ty * c.right + tx)];
    check(p[0] == 127 && p[1] == 127 && p[2] == 255, "the top of the block shows the work colour");
    PostMessageA(wnd, WM_CLOSE, 0, 0);
  }
  DWORD waited = WaitForSingleObject(pi.hProcess, 30000);
  check(waited == WAIT_OBJECT_0, "WM_CLOSE ends the process");
  DWORD code = 12345;
  GetExitCodeProcess(pi.hProcess, &code);
  check(code == 0, "the exit code is 0");
  if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
  printf("%d passed, %d failed\n", g_passed, g_failed);
  return g_failed ? 1 : 0;
}
