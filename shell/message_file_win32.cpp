// message_file_win32.cpp - the menu walk of the message file on a real menu.
#include "shell/message_file.h"

#include <windows.h>

static int menu_count(void*, void* menu) { return GetMenuItemCount((HMENU)menu); }
static void* menu_submenu(void*, void* menu, int pos) { return GetSubMenu((HMENU)menu, pos); }
static unsigned menu_item_id(void*, void* menu, int pos) { return GetMenuItemID((HMENU)menu, pos); }
static int menu_grayed(void*, void* menu, int pos) {
  UINT state = GetMenuState((HMENU)menu, pos, MF_BYPOSITION);
  return state != (UINT)-1 && (state & (MF_GRAYED | MF_DISABLED)) ? 1 : 0;
}

// ModifyMenu keeps a popup's submenu when it is given again as the new item's id.
static void menu_set_text(void*, void* menu, int pos, const char* text, int grayed) {
  HMENU m = (HMENU)menu;
  HMENU sub = GetSubMenu(m, pos);
  UINT flags = MF_BYPOSITION | MF_STRING | (grayed ? MF_GRAYED | MF_DISABLED : MF_ENABLED);
  UINT_PTR id = sub ? (UINT_PTR)sub : (UINT_PTR)GetMenuItemID(m, pos);
  if (sub) flags |= MF_POPUP;
  ModifyMenuA(m, pos, flags, id, text);
}

void app_apply_message_file(void* menu) {
  MenuAccess a = {nullptr, menu_count, menu_submenu, menu_item_id, menu_grayed, menu_set_text};
  app_apply_message_file_to(&a, menu);
}
