// run_window.cpp - the window side of a run: the hooks of g_run_window (keys, focus, the
// paused-run timer, caption, posted commands, shell opens) and the run commands' dispatch.
#include "ui/run_window.h"

#include "resources/resource_ids.h"
#include "runs/run.h"
#include "runs/run_high_speed.h"
#include "runs/run_plugin.h"
#include "shell/command_line.h"
#include "shell/files.h"
#include "shell/settings.h"
#include "shell/sounds.h"
#include "shell/system_info.h"
#include "ui/command_arms.h"
#include "ui/menu_state.h"
#include "ui/option_dialogs.h"
#include "ui/timers.h"
#include "ui/ui_state.h"
#include "ui/window_probe.h"
#include "view/info_panel.h"
#include "view/view.h"

static HWND s_main;

// A run polls the foreground window and its keys at every block and step. The foreground window
// is a round trip to the window server (43-69 us under Wine, two a block), a key state a few
// microseconds: both are read again only after POLL_MS, far shorter than any key press, so a
// run's block costs no system call beyond the clock.
enum { POLL_MS = 5 };
struct PolledState {
  DWORD read_at;
  int known;
  int value;
};
static PolledState s_foreground;
static PolledState s_keys[256];

static int poll_due(PolledState* p, DWORD now) {
  if (p->known && now - p->read_at < POLL_MS) return 0;
  p->read_at = now;
  p->known = 1;
  return 1;
}

// The abort key's press waiting in the thread's queue, taken out (it has been acted on). A run
// takes no input messages: under Wine the key state changes only when the thread looks at its
// queue, and a short press is over before then; the queued key-down tells it all the same.
static int abort_key_queued(int vk) {
  MSG msg;
  if (vk != g_run_settings.escape_key) return 0;
  if (!PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE | PM_NOYIELD)) return 0;
  if ((int)msg.wParam != vk) return 0;
  PeekMessageA(&msg, msg.hwnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE | PM_NOYIELD);
  return 1;
}

static int key_down(int vk) {
  PolledState* p = &s_keys[vk & 0xff];
  if (poll_due(p, GetTickCount())) p->value = abort_key_queued(vk) || (GetAsyncKeyState(vk) & 0x8000) != 0;
  if (!p->value && vk == g_run_settings.stop_key) ui_probe_mark_run(PROBE_STOP_KEY_UP);
  return p->value;
}
static int window_is_foreground(void) {
  if (poll_due(&s_foreground, GetTickCount())) s_foreground.value = GetForegroundWindow() == s_main;
  return s_foreground.value;
}
static void bring_to_front(void) {
  SetForegroundWindow(s_main);
  SetFocus(s_main);
}
static void focus(void) { SetFocus(s_main); }
static int window_is_minimised(void) { return IsIconic(s_main) != 0; }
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
static void open_with(const char* program, const char* path) {
  char argument[MAX_PATH + 3];
  if (app_quote_path_argument(path, argument, sizeof argument)) ui_shell_open(s_main, program, argument);
}
static void stopping(void) {
  ui_probe_mark_run(PROBE_RUN_STOPPED);
  ui_probe_keep_back_buffer(PROBE_RUN_STOPPED);
}
static void repaint_tool_window(int request) {
  if (g_show_tool_dialog && g_tool_dialog) SendMessageA(g_tool_dialog, WM_PAINT, (WPARAM)request, 0);
}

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
  h.open_with = open_with;
  h.update_caption = update_caption;
  h.disable_menus = disable_menus;
  h.enable_menus = enable_menus;
  h.stop_view_spin = stop_view_spin;
  h.repaint_tool_window = repaint_tool_window;
  h.stopping = stopping;
  h.window_is_minimised = window_is_minimised;
  // Runs give the message pump its slices only where the pump may dispatch (build 24 and up of
  // the system codes), and never in batch mode, where nobody uses the window.
  run_set_message_pump(!g_batch_mode && g_os_code >= 24);
}

int ui_run_refuses(int id) {
  if (!run_is_active()) return 0;
  // The one command a paused run accepts is its own resume.
  return !(g_run.resume && id == run_resume_command_id());
}

// A run that drew its steps and ended (aborted, stopped by an alarm, or done) leaves pictures on
// the window that are no longer true: tool pictures at positions the tool left and what the
// closed progress dialog covered. The window is painted again with one full render of the work;
// the result run renders the whole picture at its end itself.
static void repaint_after_run(HWND wnd, int id) {
  if (g_batch_mode || run_is_active() || (id != RUN_COMMAND_REAL && id != RUN_COMMAND_SKIP)) return;
  ui_probe_keep_back_buffer(PROBE_RUN_ENDED);
  g_view_flags.panel_skip = 0;
  g_view_flags.render_due = 1;
  InvalidateRect(wnd, nullptr, FALSE);
  UpdateWindow(wnd);
}

void ui_cmd_run(HWND wnd, int id, LPARAM lparam) {
  // The optimised output asks for its options first; Cancel runs nothing.
  if (id == CMD_RUN_OPTIMISED && !g_batch_mode && !ui_ask_nc_optimize(wnd)) return;
  ui_probe_mark_run(PROBE_RUN_ENTERED);
  run_machining_command(wnd, id);
  if (g_run.resume) ui_probe_mark_run(PROBE_PAUSE_DRAWN);
  repaint_after_run(wnd, id);
}

void ui_cmd_run_plugin(HWND wnd, int id, LPARAM lparam) { run_plugin_command(wnd, id); }

// The GO and ESC panes: blinking with the pause timer while a run is paused (while it waits for
// a synchronisation partner the GO pane says so and ESC stands), idle otherwise.
static void show_pause_hints(HWND wnd, int paused) {
  g_view_panel.run_paused = paused;
  g_view_panel.partner_wait = paused && g_run.wait_flag && g_sync_mode != SYNC_MODE_OFF;
  g_view_panel.blink_on = g_pause_blink;
  if (!view_begin_draw(wnd)) return;
  view_show_stop_mode_panes();
  view_end_draw(wnd);
}

// Ends the pause: the spin stops, the timer goes, the resume command is posted.
static void resume_with(HWND wnd, int id) {
  show_pause_hints(wnd, 0);
  ui_stop_view_spin(wnd, g_spin_timer);
  ui_stop_timer(wnd, TIMER_PAUSED_RUN);
  if (id > 0) PostMessageA(wnd, WM_COMMAND, (WPARAM)id, 0);
}

void ui_on_paused_run_timer(HWND wnd) {
  static int active;  // the caption and drawing calls may pump: a nested tick is dropped
  if (g_wheel_pending || g_view_drag || !g_timer_handles[TIMER_PAUSED_RUN] || active) return;
  active = 1;
  int id = run_poll_paused_run();
  if (id < 0) {
    ui_stop_timer(wnd, TIMER_PAUSED_RUN);
  } else {
    if (g_sync_mode == SYNC_MODE_OFF) {
      // The paused window asks for attention: focus, and the caption's pause text blinks.
      SetFocus(wnd);
      SetActiveWindow(wnd);
      g_pause_blink = !g_pause_blink;
      ui_update_caption(wnd);
    }
    show_pause_hints(wnd, 1);
    if (id > 0) resume_with(wnd, id);
  }
  active = 0;
}

int ui_resume_paused_run(HWND wnd) {
  if (!g_run.resume || g_run.wait_flag) return 0;
  int id = run_release_paused_run();
  if (id) resume_with(wnd, id);
  return 1;
}

int ui_abort_paused_run(HWND wnd, int by_key) {
  if (!g_run.resume) return 0;
  // The ESC pane leaves every pause. The abort key leaves no marker-file wait (the file's
  // removal ends it), but it does leave a partner's wait: a partner that died never releases.
  if (by_key && g_run.wait_flag && !run_waits_for_partner()) return 0;
  run_abandon_paused_run();
  if (g_settings.sound) app_play_sound(SOUND_NONE, SOUND_STOP);
  ui_stop_view_spin(wnd, g_spin_timer);
  ui_stop_timer(wnd, TIMER_PAUSED_RUN);
  g_spin_timer = 0;
  g_pause_blink = 0;
  show_pause_hints(wnd, 0);
  ui_update_caption(wnd);
  ui_enable_menus_after_run(wnd, g_main_menu);
  return 1;
}

void ui_cmd_run_high_speed(HWND wnd, int id, LPARAM lparam) { run_high_speed_command(wnd, id); }
