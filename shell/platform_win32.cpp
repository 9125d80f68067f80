// platform_win32.cpp - optional system services looked up at run time (thread hint, desktop
// composition, dialog themes). A missing library or entry turns its feature off silently.
#include <windows.h>

#include "shell/startup.h"

// Finds optional entries by name at run time, so the program still starts where they are missing.
// The processor hint and the composition query load and free their library within one call. The
// theme library stays loaded between dialogs, with its state in the g_theme variables, until
// app_unload_theme_api.
typedef HANDLE(WINAPI* OpenThreadFn)(DWORD, BOOL, DWORD);
typedef DWORD(WINAPI* SetIdealFn)(HANDLE, DWORD);
typedef HRESULT(WINAPI* DwmEnabledFn)(BOOL*);
typedef BOOL(WINAPI* IsThemeActiveFn)(void);
typedef HRESULT(WINAPI* EnableThemeDialogTextureFn)(HWND, DWORD);

int app_set_ideal_processor(int processor) {
  DWORD id = GetCurrentThreadId();
  if (id == 0) return 0;
  HMODULE k = LoadLibraryA("kernel32.dll");
  if (!k) return 0;
  int done = 0;
  OpenThreadFn open = (OpenThreadFn)(void*)GetProcAddress(k, "OpenThread");
  if (open) {
    HANDLE h = open(THREAD_SET_INFORMATION, FALSE, id);
    if (h) {
      SetIdealFn set = (SetIdealFn)(void*)GetProcAddress(k, "SetThreadIdealProcessor");
      // The call returns the previous ideal processor, which may be 0, so only -1 means failure.
      if (set && set(h, (DWORD)processor) != (DWORD)-1) done = 1;
      CloseHandle(h);
    }
  }
  FreeLibrary(k);
  return done;
}

int app_dwm_composition_enabled(void) {
  HMODULE d = LoadLibraryA("dwmapi.dll");
  if (!d) return 0;
  int on = 0;
  DwmEnabledFn fn = (DwmEnabledFn)(void*)GetProcAddress(d, "DwmIsCompositionEnabled");
  BOOL enabled = FALSE;
  if (fn && SUCCEEDED(fn(&enabled)) && enabled) on = 1;
  FreeLibrary(d);
  return on;
}

// Theme library: not tried, unavailable, or loaded with its two entries.
enum { THEME_NOT_TRIED = 0, THEME_UNAVAILABLE = 1, THEME_LOADED = 2 };
static int g_theme_state = THEME_NOT_TRIED;
static HMODULE g_theme_lib;
static IsThemeActiveFn g_is_theme_active;
static EnableThemeDialogTextureFn g_enable_dialog_texture;

int app_load_theme_api(void) {
  g_theme_lib = LoadLibraryA("uxtheme.dll");
  if (!g_theme_lib) return 0;
  g_is_theme_active = (IsThemeActiveFn)(void*)GetProcAddress(g_theme_lib, "IsThemeActive");
  g_enable_dialog_texture =
      (EnableThemeDialogTextureFn)(void*)GetProcAddress(g_theme_lib, "EnableThemeDialogTexture");
  return 1;
}

// The entries point into the freed library, so they are cleared with it; the reset state lets a
// later dialog load it again.
void app_unload_theme_api(void) {
  if (g_theme_lib) FreeLibrary(g_theme_lib);
  g_theme_lib = nullptr;
  g_is_theme_active = nullptr;
  g_enable_dialog_texture = nullptr;
  g_theme_state = THEME_NOT_TRIED;
}

void app_apply_dialog_theme(void* dialog) {
  // The first dialog decides: a failed load is remembered and not tried again for each dialog.
  if (g_theme_state == THEME_NOT_TRIED) g_theme_state = app_load_theme_api() ? THEME_LOADED : THEME_UNAVAILABLE;
  // THEME_LOADED only says that the library loaded; either entry can still be null.
  if (g_theme_state != THEME_LOADED || !g_is_theme_active || !g_enable_dialog_texture) return;
  if (g_is_theme_active()) g_enable_dialog_texture((HWND)dialog, 6 /* ETDT_ENABLETAB */);
}
