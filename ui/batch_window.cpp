// batch_window.cpp - the main window's side of the batch driver.
#include "ui/batch_window.h"

#include "nc/interpreter.h"
#include "shell/batch.h"
#include "ui/commands.h"
#include "ui/file_dialogs.h"
#include "ui/ui_state.h"
#include "ui/work_files.h"

static HWND s_window;

// Sent, so that it completes before the driver goes on; carried out unless its row refused it.
static int send_command(int id, intptr_t lparam) {
  if (!s_window || !IsWindow(s_window) || !ui_find_command(id)) return 0;
  int refused = g_ui_command_refused;
  SendMessageA(s_window, WM_COMMAND, (WPARAM)id, (LPARAM)lparam);
  return g_ui_command_refused == refused;
}

static void paint(void) {
  if (!s_window) return;
  InvalidateRect(s_window, nullptr, FALSE);
  UpdateWindow(s_window);
}

// DestroyWindow rather than a WM_DESTROY message: the window really goes, and its destruction
// handler runs once.
static void destroy(void) {
  if (s_window && IsWindow(s_window)) DestroyWindow(s_window);
}

static void hand_over_model(const char* path, int swing, int reverse) {
  ui_hand_over_command_line_model(path, swing, reverse);
}

static void hand_over_nc(const char* path) {
  lstrcpynA(g_nc_path, path, sizeof g_nc_path);
  g_file_handed_over = 1;
}

static void set_save_path(const char* path) { lstrcpynA(g_model_save_path, path, sizeof g_model_save_path); }
static int load_done(void) { return g_work_load_done; }
static int load_found(void) { return g_work_file_found; }
static int save_done(void) { return g_work_save_done; }

void ui_connect_batch(HWND wnd) {
  s_window = wnd;
  // A base model named on the command line stays the base model when the work is loaded.
  g_base_model_fixed = g_base_model_file[0] != 0;
  BatchWindowHooks& h = g_batch_window;
  h.command = send_command;
  h.paint = paint;
  h.destroy = destroy;
  h.hand_over_model = hand_over_model;
  h.hand_over_nc = hand_over_nc;
  h.set_save_path = set_save_path;
  h.load_done = load_done;
  h.load_found = load_found;
  h.save_done = save_done;
}

void ui_run_startup_batch(HWND wnd) {
  if (!s_window) ui_connect_batch(wnd);
  app_run_batch();
}
