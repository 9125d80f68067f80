// run_window.cpp - the window side of a run: the hooks of g_run_window (keys, focus, the
// paused-run timer, caption, posted commands, shell opens) and the run commands' dispatch.
#include "ui/run_window.h"

#include "runs/run.h"
#include "ui/command_arms.h"
#include "ui/menu_state.h"
#include "ui/timers.h"
#include "ui/ui_state.h"

static HWND s_main;

static int key_down(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }
static int window_is_foreground(void) { return GetForegroundWindow() == s_main; }
static void bring_to_front(void) {
  SetForegroundWindow(s_main);
  SetFocus(s_main);
}
static void focus(void) { SetFocus(s_main); }
static void start_pause_timer(int ms) { ui_start_timer(s_main, TIMER_PAUSED_RUN, (UINT)ms); }
static void post_command(int id) { PostMessageA(s_main, WM_COMMAND, (WPARAM)id, 0); }
static void invalidate_and_update(void) {
  InvalidateRect(s_main, nullptr, FALSE);
  UpdateWindow(s_main);
}
static void update_caption(void) { ui_update_caption(s_main); }
static void disable_menus(void) { ui_disable_menus_during_run(s_main, g_main_menu); }
static void enable_menus(void) { ui_enable_menus_after_run(s_main, g_main_menu); }
static void stop_view_spin(void) { ui_stop_view_spin(s_main, g_spin_timer); }
static void shell_open(const char* path) { ui_shell_open(s_main, path, nullptr); }

void ui_install_run_hooks(HWND wnd) {
  s_main = wnd;
  RunWindowHooks& h = g_run_window;
  h.window = wnd;
  h.key_down = key_down;
  h.window_is_foreground = window_is_foreground;
  h.bring_to_front = bring_to_front;
  h.focus = focus;
  h.start_pause_timer = start_pause_timer;
  h.post_command = post_command;
  h.invalidate_and_update = invalidate_and_update;
  h.shell_open = shell_open;
  h.update_caption = update_caption;
  h.disable_menus = disable_menus;
  h.enable_menus = enable_menus;
  h.stop_view_spin = stop_view_spin;
}

void ui_cmd_run(HWND wnd, int id, LPARAM lparam) { run_machining_command(wnd, id); }

void ui_on_paused_run_timer(HWND wnd) {
  int id = run_poll_paused_run();
  if (id == 0) return;
  ui_stop_timer(wnd, TIMER_PAUSED_RUN);
  if (id > 0) PostMessageA(wnd, WM_COMMAND, (WPARAM)id, 0);
}
