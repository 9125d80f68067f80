// plugins_gui.cpp - the window side of plug-in initialisation: focus and menu items.
#include <windows.h>

#include "shell/message_file.h"
#include "shell/plugins.h"

// Runs INIT on the libraries first, then inserts the returned items in their order, since each
// insertion shifts the later positions of the same menu.
void app_init_plugins(void* main_window) {
  HWND wnd = (HWND)main_window;
  SetFocus(wnd);
  PluginMenuItem items[PLUGIN_MAX_MENU_ITEMS];
  int n = app_init_plugin_libraries(g_english_ui, items);
  HMENU bar = GetMenu(wnd);
  for (int i = 0; i < n; i++) {
    // Without a menu bar or that submenu only the item is skipped; its plug-in stays initialised.
    HMENU menu = bar ? GetSubMenu(bar, items[i].menu) : nullptr;
    if (!menu) continue;
    UINT flags = MF_BYPOSITION | MF_STRING | (items[i].enabled ? MF_ENABLED : MF_GRAYED);
    InsertMenuA(menu, (UINT)items[i].position, flags, (UINT_PTR)items[i].command, items[i].text);
  }
}
