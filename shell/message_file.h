// message_file.h - the message file paldex.mes and the interface language.
//
// The mere presence of paldex.mes (current directory, else program directory) switches the
// interface to English (g_english_ui). Its content is read once, when the main window is
// created: the menu texts in menu order, then the 21 command-panel lines; the file is then
// closed. Lines beginning with "#", or empty, are skipped; lines are read 79 bytes at a time.
//
// Menu entries: "[text]" level 1, " text" level 2, "  text" level 3. The level is not compared
// with the menu: entries are consumed one after another as the menu walk asks for them.
#pragma once
#include <cstdio>

enum { PANEL_LABEL_COUNT = 21, PANEL_LABEL_SIZE = 9, TOOL_LABEL_COUNT = 19, TOOL_LABEL_SIZE = 5 };
enum { MESSAGE_LINE_LIMIT = 80 };

extern int g_english_ui;  // 1 when the message file is present: English texts
extern FILE* g_message_file;  // open from app_open_message_file to the end of the apply
// Command panel: slot 0 the caption, slots 1-20 four bytes of name and an accelerator "(&x)".
extern char g_command_panel_labels[PANEL_LABEL_COUNT][PANEL_LABEL_SIZE];
// Labels of the tool picture; twelve get English texts with the message file.
extern char g_tool_param_labels[TOOL_LABEL_COUNT][TOOL_LABEL_SIZE];

// Opens the message file and sets the interface language.
void app_open_message_file(void);

// Reads the next menu entry into buffer (>= 256 bytes): 1, 2 or 3 (its level mark), 0 at the
// end of the file (buffer keeps its previous text).
int app_read_menu_text_entry(char* buffer);
// Reads the next line that is neither empty nor a comment, with its line end; 0 at the end.
int app_read_message_line(char* buffer);

// What the menu walk needs of a menu; the Windows side binds the system's menu functions, the
// tests a menu of their own.
struct MenuAccess {
  void* context;
  int (*count)(void* context, void* menu);
  void* (*submenu)(void* context, void* menu, int position);  // null unless a popup
  unsigned (*item_id)(void* context, void* menu, int position);  // 0 for a separator
  int (*is_grayed)(void* context, void* menu, int position);     // greyed or disabled
  // Sets the text of one item (popups keep their submenu); grayed: greyed and disabled.
  void (*set_text)(void* context, void* menu, int position, const char* text, int grayed);
};

// Replaces the text at one position of menu (a popup's title or an item) with the next menu
// entry, read into entry (>= 256 bytes, keeping the previous entry at the end of the file); the
// position keeps its availability (greyed and disabled, or enabled).
void app_translate_menu_popup(const MenuAccess* access, void* menu, int position, char* entry);
// The same for the item with command id in menu or in one of its nested popups (the first in
// menu order). 1 when the item was found; the entry is read either way.
int app_translate_menu_item(const MenuAccess* access, void* menu, unsigned id, char* entry);
// The menu walk over a main menu, then the panel labels and the English tool labels, then the
// file is closed. Does nothing without a message file.
void app_apply_message_file_to(const MenuAccess* access, void* menu);
// The same on a real menu (Windows build).
void app_apply_message_file(void* menu);
// Closes the message file if still open.
void app_close_message_file(void);
