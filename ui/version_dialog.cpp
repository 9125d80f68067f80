// version_dialog.cpp - the version and environment dialog (103): the wheel driver, the system,
// the memory figures, the other top-level windows and the work model's size. A one-second timer
// refreshes the three figures that change while it is open (free memory, free page file, other
// windows).
#include <windows.h>

#include <stdio.h>

#include "resources/dialogs_options.h"
#include "resources/resource_ids.h"
#include "shell/message_file.h"
#include "shell/startup.h"
#include "shell/system_info.h"
#include "ui/file_dialogs.h"
#include "ui/main_window.h"
#include "ui/option_dialogs.h"
#include "work/work_model.h"

enum { VERSION_TIMER = 1, VERSION_REFRESH_MS = 1000 };

static const char k_product_caption[] = "PALDEX2000  NC program verifier";

// "%d" of a figure with thousands separators into a control.
static void set_count(HWND dlg, int id, long long value) {
  char text[40];
  snprintf(text, sizeof text, "%d", (int)value);
  ui_insert_thousands_separators(text);
  SetDlgItemTextA(dlg, id, text);
}

// Memory figures: the system's kilobytes, truncated; with all = 0 only the free ones.
static void show_memory(HWND dlg, int all) {
  double total_phys, avail_phys, total_page, avail_page;
  app_read_memory_status(&total_phys, &avail_phys, &total_page, &avail_page);
  if (all) {
    set_count(dlg, IDC_VER_PHYS_TOTAL, (long long)total_phys);
    set_count(dlg, IDC_VER_PAGE_TOTAL, (long long)total_page);
  }
  set_count(dlg, IDC_VER_PHYS_FREE, (long long)avail_phys);
  set_count(dlg, IDC_VER_PAGE_FREE, (long long)avail_page);
  char text[16];
  snprintf(text, sizeof text, "%d", app_list_other_windows(GetParent(dlg)));
  SetDlgItemTextA(dlg, IDC_VER_WINDOWS, text);
}

static void version_init(HWND dlg) {
  if (g_english_ui) SetWindowTextA(dlg, "Version/Environment");
  SetDlgItemTextA(dlg, IDC_VER_CAPTION, k_product_caption);
  ui_make_topmost(dlg);
  if (g_wheel_kind == WHEEL_LEGACY) SetDlgItemTextA(dlg, IDC_VER_WHEEL, "(Wheel Type/98)");
  else if (g_wheel_kind == WHEEL_SYSTEM) SetDlgItemTextA(dlg, IDC_VER_WHEEL, "(Wheel Type/NT)");
  uint64_t bytes = work_grid_memory_bytes();
  if (bytes == 0) SetDlgItemTextA(dlg, IDC_VER_WORK_SIZE, "undefined ");
  else set_count(dlg, IDC_VER_WORK_SIZE, (long long)(bytes >> 10));
  char os[OS_TEXT_SIZE + 16];
  snprintf(os, sizeof os, "OS: Windows %s", g_os_text);
  SetDlgItemTextA(dlg, IDC_VER_OS, os);
  show_memory(dlg, 1);
  SetTimer(dlg, VERSION_TIMER, VERSION_REFRESH_MS, nullptr);
}

INT_PTR CALLBACK ui_version_dialog_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_INITDIALOG:
      version_init(dlg);
      return TRUE;
    case WM_TIMER:
      show_memory(dlg, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        KillTimer(dlg, VERSION_TIMER);
        EndDialog(dlg, LOWORD(wparam));
        return TRUE;
      }
      break;
  }
  return FALSE;
}
