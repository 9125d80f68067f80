// tool_window.cpp - the tool display window (modeless dialog 214): a large picture of the
// current tool and a ring of eleven magazine slots around the prepared tool (g_shown_tool).
//
// The user steps the prepared tool by clicking a slot of the top row (back 1-5) or the bottom
// row (forward 1-5), by holding the ">>" or "<<" pane, or with the wheel; clicking the middle
// slot makes the prepared tool the current one. Stepping only changes the prepared tool and,
// while no run is active or paused, the interpreter's tool change request; the middle slot
// refuses while a stopped run waits for its resumption, so browsing never changes a run's tool.
//
// Arrow state: none -> held (press on a pane: one step at once, timer 5 at 10 ms) -> none
// (button up, or the cursor leaves the pane). While held, WM_TIMER counts ticks: ticks 1-5 do
// nothing, tick 5 restarts the timer at 50 ms, every later tick steps once (so about 60 ms
// after the press, then every 50 ms). With PALDEX_TOOL_TICKS=manual in the environment the
// timer is never started: the window test bench is the clock and posts the ticks itself.
//
// Closing the window destroys it; command 32816 creates it again.
#include "ui/tool_window.h"

#include <commctrl.h>
#include <stdio.h>

#include "definitions/tool_paint_gui.h"
#include "definitions/tools.h"
#include "nc/interpreter.h"
#include "resources/dialogs_definitions.h"
#include "resources/resource_ids.h"
#include "runs/run.h"
#include "shell/command_line.h"
#include "shell/message_file.h"
#include "shell/settings.h"
#include "shell/sounds.h"
#include "shell/startup.h"
#include "ui/file_dialogs.h"
#include "ui/main_window.h"
#include "ui/command_arms.h"
#include "ui/commands.h"
#include "ui/editor_commands.h"
#include "ui/menu_state.h"
#include "ui/mouse.h"
#include "ui/ui_state.h"
#include "ui/work_files.h"
#include "view/run_drawing.h"
#include "view/view.h"
#include "view/view_state.h"
#include "work/work_model.h"

int g_tool_window_paint_request;

namespace {

enum { ARROW_TIMER = 5, ARROW_FIRST_MS = 10, ARROW_REPEAT_MS = 50, ROW_STEP_PAUSE_MS = 100, FIRST_STEP_PAUSE_MS = 50 };

int g_arrow_direction;  // 0 none, +1 ">>" held, -1 "<<" held
int g_arrow_ticks;

// The hold's timer, unless the bench drives the ticks.
void start_arrow_timer(HWND dlg, UINT ms) {
  static int manual = -1;
  if (manual < 0) {
    char value[16] = "";
    manual = GetEnvironmentVariableA("PALDEX_TOOL_TICKS", value, sizeof value) > 0 && lstrcmpiA(value, "manual") == 0;
  }
  if (!manual) SetTimer(dlg, ARROW_TIMER, ms, nullptr);
}

int max_magazine(void) { return g_tool_table.max_magazine > 0 ? g_tool_table.max_magazine : 1; }

void layout(HWND dlg) {
  RECT c;
  GetClientRect(dlg, &c);
  const int L = c.left, T = c.top, R = c.right, B = c.bottom;
  const int W = R / 11, U = B / 12, M = B / 2;
  ToolWindowLayout& g = g_tool_window_layout;
  g.picture = RECT{L + 5, T + 5, L + 2 * (B - T) / 3 - 5, B - 5};
  auto column = [&](int col, int top, int bottom) {
    int left = R - col * W - (col + 3);
    return RECT{left, top, left + W - 1, bottom};
  };
  for (int col = 1; col <= 5; col++) {
    g.slots[col - 1] = column(col, 5, M - U);       // 0-4: top row from the rightmost column
    g.slots[5 + col] = column(6 - col, M + U, B - 5);  // 6-10: bottom row from the fifth column
  }
  const int middle_top = M - (M - U - 5) / 2;
  g.slots[TOOL_WINDOW_MIDDLE_SLOT] = column(6, middle_top, middle_top + (M - U) - 5);
  RECT f = column(4, M - U + 3, M + U - 2), b = column(5, M - U + 3, M + U - 2);
  InflateRect(&f, -4, 0);
  InflateRect(&b, -4, 0);
  g.forward_pane = f;
  g.back_pane = b;
}

void draw_pane(HWND dlg, const RECT& r, const char* text, int sunk) {
  HDC dc = GetDC(dlg);
  HGDIOBJ old = SelectObject(dc, g_panel_font ? (HGDIOBJ)g_panel_font : GetStockObject(DEFAULT_GUI_FONT));
  DrawStatusTextA(dc, &r, text, sunk ? 0 : SBT_POPOUT);
  SelectObject(dc, old);
  ReleaseDC(dlg, dc);
}

void draw_panes(HWND dlg) {
  draw_pane(dlg, g_tool_window_layout.forward_pane, "\t>>\t", g_arrow_direction > 0);
  draw_pane(dlg, g_tool_window_layout.back_pane, "\t<<\t", g_arrow_direction < 0);
}

// The interpreter's tool change request follows the prepared tool, except while a run is active
// or paused: browsing must not change the tool the resumed run changes to.
void request_tool(int n) {
  if (ui_run_busy() || g_run.resume) return;
  g_nc_modal.tool_request = n;
}

// One step of the prepared tool by s (a count, not wrapped modulo: past the end is 1, before
// the start MAX MAGAZINE).
void step(int s) {
  int n = g_shown_tool + s;
  if (n > max_magazine()) n = 1;
  else if (n <= 0) n = max_magazine();
  g_shown_tool = n;
  request_tool(n);
  def_paint_tool_window(2);
}

int inside(const RECT& r, int x, int y) { return x > r.left && x < r.right && y > r.top && y < r.bottom; }
int inside_inclusive(const RECT& r, int x, int y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

// The middle slot: the prepared tool becomes the current one.
void choose_prepared(void) {
  const int n = g_shown_tool;
  if (g_run.resume || n == g_current_tool) return;
  if (n < 1 || n > g_tool_table.max_magazine || !g_tool_table.tools[n].defined) return;
  g_current_tool = n;
  g_tmp_tool_active = 0;
  (void)def_activate_cutting_tool(n);  // n was tested defined above
  ui_play_tool_change(SOUND_WAIT);
  def_paint_tool_window(1);
  ui_redraw_tool_in_view((HWND)g_main_window);
}

// The column (1 rightmost .. 5) of x in the slot rows, 0 outside them.
int column_at(int x) {
  for (int col = 1; col <= 5; col++) {
    const RECT& r = g_tool_window_layout.slots[col - 1];
    if (x > r.left && x < r.right) return col;
  }
  return 0;
}

void end_hold(HWND dlg) {
  if (!g_arrow_direction) return;
  KillTimer(dlg, ARROW_TIMER);
  g_arrow_direction = 0;
  g_arrow_ticks = 0;
  draw_panes(dlg);
}

void on_button_down(HWND dlg, int x, int y) {
  if (g_tmp_tool_active) return;
  const ToolWindowLayout& g = g_tool_window_layout;
  RECT c;
  GetClientRect(dlg, &c);
  const int U = c.bottom / 12, M = c.bottom / 2;
  if (inside(g.picture, x, y)) {
    g_tool_picture_mode = (g_tool_picture_mode + 1) % 3;
    def_paint_tool_window(1);
    return;
  }
  if (inside(g.slots[TOOL_WINDOW_MIDDLE_SLOT], x, y)) {
    choose_prepared();
    return;
  }
  if (y < M - U || y > M + U) {
    int col = column_at(x);
    if (!col) return;
    int direction = y < M - U ? -1 : 1;
    for (int i = 0; i < 6 - col; i++) {
      step(direction);
      Sleep(ROW_STEP_PAUSE_MS);
    }
    return;
  }
  if (y > M - U + 3 && y < M + U - 2) {
    int direction = inside(g.forward_pane, x, y) ? 1 : inside(g.back_pane, x, y) ? -1 : 0;
    if (!direction) return;
    g_arrow_direction = direction;
    g_arrow_ticks = 0;
    draw_panes(dlg);
    step(direction);
    start_arrow_timer(dlg, ARROW_FIRST_MS);
  }
}

void on_timer(HWND dlg) {
  if (!g_arrow_direction) {
    KillTimer(dlg, ARROW_TIMER);
    return;
  }
  if (g_arrow_ticks < 5) {
    g_arrow_ticks++;
  } else if (g_arrow_ticks == 5) {
    KillTimer(dlg, ARROW_TIMER);
    start_arrow_timer(dlg, ARROW_REPEAT_MS);
    g_arrow_ticks++;
  } else {
    step(g_arrow_direction);
    g_arrow_ticks++;
  }
  if (g_arrow_ticks > 1000) g_arrow_ticks = 200;
}

void on_mouse_move(HWND dlg, int x, int y) {
  if (g_arrow_direction) {
    if (g_tmp_tool_active) return;
    const RECT& held = g_arrow_direction > 0 ? g_tool_window_layout.forward_pane : g_tool_window_layout.back_pane;
    if (!inside_inclusive(held, x, y)) end_hold(dlg);
    return;
  }
  if (g_view_drag || g_wheel_pending) return;
  RECT w;
  GetWindowRect(dlg, &w);
  POINT p = {x, y};
  ClientToScreen(dlg, &p);
  if (p.x > w.left && p.x < w.right && p.y > w.top && p.y < w.bottom && GetForegroundWindow() != dlg) SetFocus(dlg);
}

void on_wheel(WPARAM wparam) {
  if (g_tmp_tool_active || g_view_drag || g_wheel_pending) return;
  int delta = (short)HIWORD(wparam);
  int s = (delta > 120 || delta < -120) ? delta / 120 : (delta > 0 ? 1 : delta < 0 ? -1 : 0);
  if (s) step(s);
}

void on_first(void) {
  if (g_tmp_tool_active || g_shown_tool == 1) return;
  for (;;) {
    int n = g_shown_tool;
    int forward = max_magazine() - n < n;
    n += forward ? 1 : -1;
    if (n > max_magazine()) n = 1;
    if (n < 1) n = max_magazine();
    g_shown_tool = n;
    def_paint_tool_window(2);
    if (g_shown_tool == 1) {
      request_tool(1);
      return;
    }
    Sleep(FIRST_STEP_PAUSE_MS);
  }
}

void on_editor(void) {
  if (g_tmp_tool_active) return;
  ui_edit_tool_files((HWND)g_main_window);
}

void on_change(HWND dlg) {
  char dir[UI_PATH_SIZE], path[UI_PATH_SIZE];
  ui_strip_file_name(g_def_files[DEF_FILE_TTL].path, dir);
  lstrcpynA(path, g_def_files[DEF_FILE_TTL].path, sizeof path);
  if (!ui_open_file_dialog(dlg, OPEN_TOOL_FILE, dir, path)) return;
  if (ui_read_definition_file(dlg, DEF_FILE_TTL, path) != DEF_DONE) return;  // no "tool changed"
  ui_update_caption((HWND)g_main_window);
  ui_play_tool_change(SOUND_ONCE);
  SendMessageA(dlg, WM_PAINT, 0, 0);
  ui_redraw_tool_in_view((HWND)g_main_window);
}

void on_paint(HWND dlg, WPARAM wparam) {
  PAINTSTRUCT ps;
  BeginPaint(dlg, &ps);
  EndPaint(dlg, &ps);
  if (wparam == 1 || wparam == 2) g_tool_window_paint_request = (int)wparam;  // the runs' request
  if (g_arrow_direction) return;
  int request = g_tool_window_paint_request;
  if (request == 0) {
    def_paint_tool_window(3);
    draw_panes(dlg);
    return;
  }
  def_paint_tool_window(request == 1 ? 1 : 2);
  g_tool_window_paint_request = 0;
}

void init(HWND dlg) {
  g_tool_dialog = dlg;
  layout(dlg);
  g_tool_picture_mode = 0;
  g_arrow_direction = 0;
  g_arrow_ticks = 0;
  if (g_english_ui) {
    SetDlgItemTextA(dlg, IDC_TOOL_FIRST, "1-st");
    SetDlgItemTextA(dlg, IDC_TOOL_EDITOR, "Editor");
    SetDlgItemTextA(dlg, IDC_TOOL_CHANGE, "Change");
  }
  RECT w;
  GetWindowRect(dlg, &w);
  g_tool_dialog_size[0] = w.right - w.left;
  g_tool_dialog_size[1] = w.bottom - w.top;
}

}  // namespace

INT_PTR CALLBACK ui_tool_display_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_INITDIALOG:
      init(dlg);
      return TRUE;
    case WM_PAINT:
      on_paint(dlg, wparam);
      return TRUE;
    case WM_LBUTTONDOWN:
      on_button_down(dlg, (short)LOWORD(lparam), (short)HIWORD(lparam));
      return FALSE;
    case WM_LBUTTONUP:
      end_hold(dlg);
      return FALSE;
    case WM_MOUSEMOVE:
      on_mouse_move(dlg, (short)LOWORD(lparam), (short)HIWORD(lparam));
      return FALSE;
    case WM_MOUSEWHEEL:
      on_wheel(wparam);
      return FALSE;
    case WM_TIMER:
      if (wparam == ARROW_TIMER) on_timer(dlg);
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_TOOL_FIRST: on_first(); break;
        case IDC_TOOL_EDITOR: on_editor(); break;
        case IDC_TOOL_CHANGE: on_change(dlg); break;
      }
      return FALSE;
    case WM_CLOSE:
      g_show_tool_dialog = 0;
      ui_update_menu_checks(g_main_menu);
      DestroyWindow(dlg);
      return TRUE;
    case WM_DESTROY:
      KillTimer(dlg, ARROW_TIMER);
      if (g_tool_dialog == dlg) g_tool_dialog = nullptr;
      return FALSE;
  }
  ui_post_legacy_wheel(dlg, msg, wparam, lparam);
  return FALSE;
}

void ui_redraw_tool_in_view(HWND main) {
  if (g_batch_mode || !view_model_exists() || !g_settings.tool_display) return;
  if (!view_begin_draw(main)) return;
  view_show_tool_at(g_nc_move.exec_end);
  view_draw_axis_triad();
  view_end_draw(main);
}

void ui_play_tool_change(int mode) {
  if (g_settings.sound) app_play_sound(SOUND_TOOLCHG, mode);
}

void ui_open_tool_window(HWND main) {
  if (g_batch_mode || g_tool_dialog) return;
  HWND dlg = CreateDialogParamA((HINSTANCE)g_instance, MAKEINTRESOURCEA(IDD_TOOL_DISPLAY), main,
                                ui_tool_display_dialog_proc, 0);
  if (!dlg) return;
  ui_place_modeless_windows(main);  // beside the command panel, flush with the main window
  ShowWindow(dlg, SW_SHOWNOACTIVATE);
}

void ui_cmd_tool_window(HWND wnd, int id, LPARAM lparam) {
  (void)id;
  (void)lparam;
  if (g_tool_dialog) {
    SendMessageA(g_tool_dialog, WM_CLOSE, 0, 0);
    return;
  }
  g_show_tool_dialog = 1;
  ui_open_tool_window(wnd);
  ui_update_menu_checks(g_main_menu);
}
