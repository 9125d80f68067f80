// progress_gui.cpp - the progress display: dialog 222 with its bar, or in batch mode the caption
// of the caller's window.
//
// Closed -> open (app_open_progress) -> closed (app_close_progress). One display at a time; the
// counter survives the close and the next open resets it. The bar and the caption change only
// when the per-mille value grows, so a caller may update after every unit of work: the dialog
// gets a message only when there is something to show.
#include <windows.h>

#include <commctrl.h>
#include <stdlib.h>
#include <string.h>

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
      return FALSE;  // the focus stays where it was: the display takes no input
    case WM_COMMAND:
      if (LOWORD(wparam) == PROGRESS_CMD_TICK) show_bar(dlg);
      if (LOWORD(wparam) == PROGRESS_CMD_CANCEL) EndDialog(dlg, 0);
      return TRUE;
  }
  return FALSE;
}

// The view area's top-left corner of owner in its client coordinates.
static POINT view_corner(void) {
  POINT p = {g_view_area_origin.x, g_view_area_origin.y};
  if (g_progress_sources.composition_enabled) {
    int half = GetSystemMetrics(SM_CXFRAME) / 2;
    p.x += half;
    p.y += half;
  }
  return p;
}

void app_place_progress(void* owner) {
  HWND dlg = (HWND)g_progress.window;
  if (g_batch_mode || !dlg || !IsWindow(dlg) || !owner) return;
  POINT p = view_corner();
  SetWindowPos(dlg, HWND_TOP, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// The display is a child of its owner's window, at the corner of the view it covers: a window of
// its own (a popup) would be a top-level window of the display server, and taking one of those
// off the screen costs seconds where no window manager answers (Wine under a bare X server waits
// two seconds at every close). The dialog's template asks for a popup: its style is changed in a
// copy of the template.
static HWND create_child_dialog(HWND owner) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(IDD_PROGRESS), (LPCSTR)RT_DIALOG);
  HGLOBAL held = found ? LoadResource(instance, found) : nullptr;
  const BYTE* bytes = held ? (const BYTE*)LockResource(held) : nullptr;
  DWORD size = found ? SizeofResource(instance, found) : 0;
  // DLGTEMPLATEEX: version 1 and signature 0xFFFF, then help id, extended style, style.
  enum { STYLE_AT = 12 };
  if (!bytes || size < STYLE_AT + 4 || ((const WORD*)bytes)[1] != 0xFFFF)
    return CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_PROGRESS), owner, app_progress_dialog_proc, 0);
  BYTE* copy = (BYTE*)malloc(size);
  if (!copy) return nullptr;
  memcpy(copy, bytes, size);
  DWORD style;
  memcpy(&style, copy + STYLE_AT, sizeof style);
  style = (style & ~(DWORD)WS_POPUP) | WS_CHILD | WS_CLIPSIBLINGS;
  memcpy(copy + STYLE_AT, &style, sizeof style);
  HWND dlg = CreateDialogIndirectParamA(instance, (LPCDLGTEMPLATEA)copy, owner, app_progress_dialog_proc, 0);
  free(copy);
  return dlg;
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
  HWND dlg = owner ? create_child_dialog((HWND)owner)
                   : CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PROGRESS), nullptr,
                                        app_progress_dialog_proc, 0);
  s->window = dlg;
  if (!dlg) return;
  s->open = 1;
  if (owner) {
    POINT p = view_corner();
    SetWindowPos(dlg, HWND_TOP, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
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
