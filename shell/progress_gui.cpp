// progress_gui.cpp - the progress display: dialog 222 with its bar, or in batch mode the caption
// of the caller's window.
//
// Closed -> open (app_open_progress) -> closed (app_close_progress). One display at a time; the
// counter survives the close and the next open resets it. The bar and the caption change only
// when the per-mille value grows, so a caller may update after every unit of work: the dialog
// gets a message only when there is something to show.
#include <windows.h>

#include <commctrl.h>

#include "nc/interpreter.h"
#include "resources/resource_ids.h"
#include "shell/command_line.h"
#include "shell/message_file.h"
#include "shell/progress.h"
#include "shell/settings.h"
#include "view/view_state.h"

enum { PROGRESS_CMD_TICK = 1, PROGRESS_CMD_CANCEL = 2, CAPTION_SETTLE_MS = 10, BAR_INTERVAL_MS = 250 };

static DWORD s_bar_tick;  // when the bar last moved

// Ten 1 ms sleeps: the caption gets drawn before the work goes on.
static void let_caption_appear(void) {
  for (int i = 0; i < CAPTION_SETTLE_MS; i++) Sleep(1);
}

static void show_bar(HWND dlg) {
  int position;
  if (!app_progress_bar_due(&g_progress, &position)) return;
  SendDlgItemMessageA(dlg, IDC_PROGRESS_BAR, PBM_SETPOS, (WPARAM)position, 0);
  SetDlgItemTextA(dlg, IDC_PROGRESS_TEXT, g_progress.text);
}

static INT_PTR CALLBACK app_progress_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  (void)lparam;
  switch (msg) {
    case WM_INITDIALOG:
      SendDlgItemMessageA(dlg, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, PROGRESS_FULL + 1);
      SendDlgItemMessageA(dlg, IDC_PROGRESS_BAR, PBM_SETSTEP, 1, 0);
      g_progress.last_per_mille = 0;
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == PROGRESS_CMD_TICK) show_bar(dlg);
      if (LOWORD(wparam) == PROGRESS_CMD_CANCEL) EndDialog(dlg, 0);
      return TRUE;
  }
  return FALSE;
}

// The view area's top-left corner of owner in screen coordinates.
static POINT view_corner(HWND owner) {
  POINT p = {g_view_area_origin.x, g_view_area_origin.y};
  if (g_progress_sources.composition_enabled) {
    int half = GetSystemMetrics(SM_CXFRAME) / 2;
    p.x += half;
    p.y += half;
  }
  ClientToScreen(owner, &p);
  return p;
}

void app_place_progress(void* owner) {
  HWND dlg = (HWND)g_progress.window;
  if (g_batch_mode || !dlg || !IsWindow(dlg) || !owner) return;
  POINT p = view_corner((HWND)owner);
  SetWindowPos(dlg, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

static uint32_t prescan_bytes(void) { return g_nc_subprograms.text_size > 0 ? (uint32_t)g_nc_subprograms.text_size : 0; }

void app_open_progress(void* owner, int source, uint32_t count, const char* path, const char* japanese_title,
                       const char* english_title) {
  ProgressState* s = &g_progress;
  if (!g_progress_sources.prescan_bytes) g_progress_sources.prescan_bytes = prescan_bytes;
  if (s->open) app_close_progress();
  app_progress_begin(s, app_progress_total(source, count, path));
  const char* title = g_english_ui ? english_title : japanese_title;
  if (g_batch_mode) {
    s->window = owner;
    s->open = 1;
    app_progress_caption_begin(s, g_settings.progress_name, title, GetTickCount());
    if (owner) SetWindowTextA((HWND)owner, s->title);
    let_caption_appear();
    return;
  }
  static int controls_ready;
  if (!controls_ready) {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_PROGRESS_CLASS};
    controls_ready = InitCommonControlsEx(&icc);
  }
  HWND dlg = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PROGRESS), (HWND)owner,
                                app_progress_dialog_proc, 0);
  s->window = dlg;
  if (!dlg) return;
  s->open = 1;
  if (owner) {
    POINT p = view_corner((HWND)owner);
    SetWindowPos(dlg, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  SetWindowTextA(dlg, title ? title : "");
  ShowWindow(dlg, SW_SHOWNOACTIVATE);
}

void app_add_progress(uint32_t n) { __atomic_fetch_add(&g_progress.counter, n, __ATOMIC_RELAXED); }

// Offset bands count from their own threads.
void app_step_progress(void) { __atomic_fetch_add(&g_progress.counter, 1u, __ATOMIC_RELAXED); }

uint32_t app_get_progress(void) { return __atomic_load_n(&g_progress.counter, __ATOMIC_RELAXED); }

void app_update_progress(void) {
  ProgressState* s = &g_progress;
  if (!s->open || !s->window) return;
  if (g_batch_mode) {
    if (!app_progress_caption_due(s)) return;
    SetWindowTextA((HWND)s->window, s->text);
    let_caption_appear();
    app_progress_caption_written(s, GetTickCount());
    return;
  }
  // Only a value that moves the bar is worth a message to the dialog, and not more often than
  // every BAR_INTERVAL_MS (each move repaints the bar and its text at once, which under Wine costs
  // milliseconds: a run's thousand moves would slow it down by seconds); the end always shows.
  int pm = app_progress_per_mille(s);
  if (s->shown_once && pm <= s->last_per_mille) return;
  DWORD now = GetTickCount();
  if (s->shown_once && pm < PROGRESS_FULL && now - s_bar_tick < BAR_INTERVAL_MS) return;
  s_bar_tick = now;
  SendMessageA((HWND)s->window, WM_COMMAND, PROGRESS_CMD_TICK, 0);
}

void app_close_progress(void) {
  ProgressState* s = &g_progress;
  if (!s->open) return;
  s->open = 0;
  if (g_batch_mode) return;  // the caption keeps its last text
  if (s->window && IsWindow((HWND)s->window)) DestroyWindow((HWND)s->window);
  s->window = nullptr;
}

// A reader plug-in without a block total shows nothing; the run's ticks then do nothing either.
static int reader_without_total(void) {
  const ProgressSources* p = &g_progress_sources;
  return p->reader_active && p->reader_active() && !p->reader_total;
}

void app_open_nc_progress(void* owner, const char* path, const char* japanese_title, const char* english_title) {
  const ProgressSources* p = &g_progress_sources;
  if (p->reader_active && p->reader_active()) {
    if (p->reader_total) app_open_progress(owner, PROGRESS_READER, 0, path, japanese_title, english_title);
    else if (g_batch_mode) app_open_progress(owner, PROGRESS_FILE_SIZE, 0, path, japanese_title, english_title);
    return;
  }
  int prescan = g_nc_subprograms.text && g_nc_subprograms.count >= 1;
  app_open_progress(owner, prescan ? PROGRESS_PRESCAN : PROGRESS_FILE_SIZE, 0, path, japanese_title, english_title);
}

void app_tick_run_progress(uint32_t n) {
  (void)n;
  if (!reader_without_total()) app_update_progress();
}

void app_close_run_progress(void) {
  if (!reader_without_total()) app_close_progress();
}
