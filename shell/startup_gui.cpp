// startup_gui.cpp - the window side of start-up and shutdown.
//
// app_win_main runs the core start-up steps, then registers the class (name from string 109),
// creates the main window, runs the message loop with accelerator table 109 and, after the loop,
// the core shutdown steps.
#include "shell/startup_gui.h"

#include <windows.h>
#include <commctrl.h>

#include <stdio.h>
#include <stdlib.h>

#include "resources/resource_ids.h"
#include "runs/run.h"
#include "shell/command_line.h"
#include "shell/message_box.h"
#include "shell/pump.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "ui/command_panel.h"
#include "ui/main_window.h"

static char g_class_name[11];

int app_exit_code(int window_created, int exit_code, int quit_code) {
  // A main window that could not be created ends the program with 1, not 0: nothing was done,
  // and a caller waiting on the exit code (a batch script) must not read that as success.
  if (!window_created) return APP_EXIT_NO_WINDOW;
  return exit_code == -1 ? -1 : quit_code;
}

void app_detect_wheel(void) {
  UINT support = RegisterWindowMessageA("MSH_WHEELSUPPORT_MSG");
  HWND driver = FindWindowA("MouseZ", "Magellan MSWHEEL");
  if (support && driver) {
    SendMessageA(driver, support, 0, 0);
    g_wheel_roll_message = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
    g_wheel_kind = WHEEL_LEGACY;
  } else if (GetSystemMetrics(SM_MOUSEWHEELPRESENT)) {
    g_wheel_kind = WHEEL_SYSTEM;
  }
}

int app_register_main_class(void* instance) {
  HINSTANCE inst = (HINSTANCE)instance;
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ui_main_window_proc;
  wc.hInstance = inst;
  wc.hIcon = LoadIconA(inst, MAKEINTRESOURCEA(IDI_APP));
  wc.hIconSm = LoadIconA(inst, MAKEINTRESOURCEA(IDI_APP));
  wc.hCursor = LoadCursorA(nullptr, (LPCSTR)IDC_ARROW);
  wc.hbrBackground = nullptr;  // the view paints everything
  wc.lpszMenuName = MAKEINTRESOURCEA(IDR_MAIN_MENU);
  wc.lpszClassName = g_class_name;
  return RegisterClassExA(&wc) != 0;
}

static int placement_visible(const SaveSettings* s) {
  if (!app_saved_placement_usable(s)) return 0;
  RECT r = {s->x, s->y, s->x + s->wide, s->y + s->height};
  return MonitorFromRect(&r, MONITOR_DEFAULTTONULL) != nullptr;
}

int app_create_main_window(void* instance, int show) {
  g_instance = instance;
  const SaveSettings& s = g_settings.save;
  // A placement never written (-1), too small to use or on a monitor no longer attached would
  // give an unreachable window: the system's default placement serves then.
  int placed = (s.display != 0 || g_window_rect_given) && placement_visible(&s);
  int x = placed ? s.x : CW_USEDEFAULT, y = placed ? s.y : CW_USEDEFAULT;
  int w = placed ? s.wide : CW_USEDEFAULT, h = placed ? s.height : CW_USEDEFAULT;
  // Clipped to its children: the view's drawing leaves the progress display on it standing.
  HWND wnd = CreateWindowExA(WS_EX_ACCEPTFILES, g_class_name, "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, x, y, w, h,
                             nullptr, nullptr, (HINSTANCE)instance, nullptr);
  if (!wnd) return 0;
  if (g_batch_mode)
    ShowWindow(wnd, SW_SHOWMINIMIZED);
  else
    ShowWindow(wnd, placed ? s.show : show);
  g_main_window = wnd;
  app_set_message_box_owner(wnd);
  UpdateWindow(wnd);
  return 1;
}

// When PALDEX_STARTUP_TRACE names a file, the names of the start-up and shutdown steps are
// written there at exit, one a line (the window test reads them).
static void write_trace(void) {
  const char* path = getenv("PALDEX_STARTUP_TRACE");
  if (!path || !path[0]) return;
  FILE* f = fopen(path, "w");
  if (!f) return;
  for (int i = 0; i < g_startup_trace_count; i++) fprintf(f, "%s\n", g_startup_trace[i]);
  fclose(f);
}

int app_win_main(void* instance, void* previous, const char* command_line, int show) {
  g_instance = instance;
  g_pump_hook.visit = app_gui_pump_one;
  app_startup_core(command_line);
  app_trace_step("register class");
  if (LoadStringA((HINSTANCE)instance, IDS_APP_CLASS, g_class_name, sizeof g_class_name) == 0)
    lstrcpynA(g_class_name, "PALDEX", sizeof g_class_name);
  app_register_main_class(instance);
  // The common control classes the dialogs use, registered before any window or dialog.
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  app_trace_step("main window");
  if (!app_create_main_window(instance, show)) {
    write_trace();
    return app_exit_code(0, g_exit_code, 0);
  }
  app_trace_step("message loop");
  HACCEL accel = LoadAcceleratorsA((HINSTANCE)instance, MAKEINTRESOURCEA(IDR_ACCELERATORS));
  MSG msg = {};
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    // The accelerators are the main window's commands, also while a panel has the focus; the
    // panels get Tab, Enter and their mnemonics from the dialog manager.
    HWND target = g_main_window ? (HWND)g_main_window : msg.hwnd;
    if (accel && TranslateAcceleratorA(target, accel, &msg)) continue;
    if (ui_is_modeless_message(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  app_shutdown_core();
  write_trace();
  return app_exit_code(1, g_exit_code, (int)msg.wParam);
}
