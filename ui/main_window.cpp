// main_window.cpp - the main window procedure: creation, destruction, painting and the commands
// that exist so far (the version dialog and exit).
#include "ui/main_window.h"

#include <stdio.h>

#include "resources/resource_ids.h"
#include "shell/command_line.h"
#include "shell/message_file.h"
#include "shell/plugins.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "shell/system_info.h"
#include "ui/work_block.h"
#include "view/display_grid.h"
#include "view/projection.h"
#include "view/view.h"

int ui_on_create(HWND wnd) {
  app_apply_message_file(GetMenu(wnd));  // English menu texts, before plug-in items go in
  app_init_plugins(wnd);
  view_create_back_buffer(wnd);
  view_update_rotation();
  return 0;
}

// The view follows the client area: new view rectangle and screen origin, the grid projected
// again and the back buffer re-rendered at the next paint.
static void on_size(HWND wnd) {
  view_resize(wnd);
  if (view_model_exists()) {
    view_project_grid();
    g_view_flags.render_due = 1;
  }
}

void ui_on_destroy(HWND wnd) {
  if (!g_batch_mode) {
    app_save_settings(wnd);
    view_free_tool_tables();
  }
  app_release_plugins();
  PostQuitMessage(0);
}

static void fill_version_text(HWND dlg) {
  double total_phys, avail_phys, total_page, avail_page;
  app_read_memory_status(&total_phys, &avail_phys, &total_page, &avail_page);
  char text[512];
  snprintf(text, sizeof text,
           "PALDEX2000\r\nWindows %s\r\nWheel: %d\r\nMemory: %.0f KB / %.0f KB\r\n"
           "Page file: %.0f KB / %.0f KB\r\nOther windows: %d",
           g_os_text, g_wheel_kind, avail_phys, total_phys, avail_page, total_page,
           app_list_other_windows(GetParent(dlg)));
  SetDlgItemTextA(dlg, IDC_VERSION_TEXT, text);
}

INT_PTR CALLBACK ui_version_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_INITDIALOG:
      fill_version_text(dlg);
      SetTimer(dlg, 1, 1000, nullptr);
      return TRUE;
    case WM_TIMER:
      fill_version_text(dlg);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        KillTimer(dlg, 1);
        EndDialog(dlg, LOWORD(wparam));
        return TRUE;
      }
      break;
  }
  return FALSE;
}

static void on_command(HWND wnd, int id) {
  switch (id) {
    case IDM_VERSION:
      DialogBoxParamA((HINSTANCE)g_instance, MAKEINTRESOURCEA(IDD_VERSION), wnd, ui_version_dialog_proc, 0);
      break;
    case IDM_LOAD_WORK:
      ui_cmd_new_block(wnd);
      break;
    case IDM_EXIT:
      SendMessageA(wnd, WM_CLOSE, 0, 0);
      break;
  }
}

LRESULT CALLBACK ui_main_window_proc(HWND wnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_CREATE:
      return ui_on_create(wnd);
    case WM_DESTROY:
      ui_on_destroy(wnd);
      return 0;
    case WM_COMMAND:
      on_command(wnd, LOWORD(wparam));
      return 0;
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED) on_size(wnd);
      return 0;
    case WM_PAINT:
      view_paint(wnd);
      return 0;
  }
  return DefWindowProcA(wnd, msg, wparam, lparam);
}
