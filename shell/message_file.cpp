// message_file.cpp - reading paldex.mes: menu entries, panel labels, the English tool labels.
#include "shell/message_file.h"

#include <string.h>

#include "shell/files.h"

int g_english_ui;
FILE* g_message_file;

char g_command_panel_labels[PANEL_LABEL_COUNT][PANEL_LABEL_SIZE] = {
    "メニュー", "初期(&R)", "最大(&F)", "ｽﾞｰﾑ(&Z)", "拡大(&W)", "縮小(&S)", "第１(&1)",
    "第２(&2)", "第３(&3)", "第４(&4)", "-15 (&5)", "+15 (&6)", "後ろ(&7)", " XZ (&8)",
    " YZ (&9)", " XY (&0)", "上側(&U)", "下側(&D)", "描画(&P)", "戻す(&C)", "保存(&B)"};

char g_tool_param_labels[TOOL_LABEL_COUNT][TOOL_LABEL_SIZE] = {
    "直径", "角Ｒ", "Ｅ幅", "Ｆ高", "底角", "側角", "有効", "突出", "TopR", "Cp-w",
    "首下", "Tp-L", "Ｓ径", "ARad", "BRad", "Aang", "Bang", "内高", "上径"};

static const struct {
  int slot;
  const char* text;
} ENGLISH_TOOL_LABELS[12] = {{0, "Dia "},  {1, "C-r "},  {2, "E-w "},  {3, "F-h "},
                             {4, "BotA"},  {5, "SidA"},  {6, " H  "},  {7, "Len "},
                             {10, " Lu "}, {11, " Lt "}, {12, " Ds "}, {18, " Du "}};

static const char MESSAGE_FILE_NAME[] = "paldex.mes";

void app_open_message_file(void) {
  char current_dir[APP_PATH_SIZE], program_path[APP_PATH_SIZE], program_dir[APP_PATH_SIZE];
  app_locate_program_dirs(current_dir, program_path, program_dir);
  char path[APP_PATH_SIZE];
  app_join_path(current_dir, MESSAGE_FILE_NAME, path);
  g_message_file = app_open_file(path, "r");
  if (!g_message_file) {
    app_join_path(program_dir, MESSAGE_FILE_NAME, path);
    g_message_file = app_open_file(path, "r");
  }
  if (g_message_file) g_english_ui = 1;
}

void app_close_message_file(void) {
  if (g_message_file) fclose(g_message_file);
  g_message_file = nullptr;
}

static int read_piece(char* buffer) {
  return g_message_file && fgets(buffer, MESSAGE_LINE_LIMIT, g_message_file) != nullptr;
}

static int skipped(const char* line) { return line[0] == '#' || line[0] == '\n' || line[0] == '\r'; }

// The line end (LF or CR LF) of a piece, so that both kinds of file read alike on both targets.
// Only a line end is cut: the last line of a file that has none keeps its last character (and a
// menu entry its text), where cutting blindly would eat the end of a menu text.
static void cut_line_end(char* s) {
  size_t n = strlen(s);
  if (n > 0 && s[n - 1] == '\n') s[--n] = 0;
  if (n > 0 && s[n - 1] == '\r') s[--n] = 0;
}

int app_read_message_line(char* buffer) {
  char piece[MESSAGE_LINE_LIMIT];
  while (read_piece(piece)) {
    if (skipped(piece)) continue;
    strcpy(buffer, piece);
    return 1;
  }
  return 0;
}

int app_read_menu_text_entry(char* buffer) {
  char piece[MESSAGE_LINE_LIMIT];
  while (read_piece(piece)) {
    if (piece[0] != '[' && piece[0] != ' ') continue;
    cut_line_end(piece);
    int level = piece[0] == '[' ? 1 : piece[1] == ' ' ? 3 : 2;
    size_t skip = level == 3 ? 2 : 1;
    size_t n = strlen(piece);
    size_t cut = level == 1 ? 1 : 0;  // the closing bracket
    if (n < skip + cut) buffer[0] = 0;
    else app_copy_text(buffer, n - skip - cut + 1, piece + skip);
    return level;
  }
  return 0;
}

// ---- the menu walk ----

struct Walk {
  const MenuAccess* access;
  char entry[256];
};

void app_translate_menu_popup(const MenuAccess* a, void* menu, int position, char* entry) {
  app_read_menu_text_entry(entry);
  a->set_text(a->context, menu, position, entry, a->is_grayed(a->context, menu, position));
}

// The item with command id in menu: its menu and position, searched in menu order with each
// nested popup searched where it stands, as the system finds an item by its command.
static int find_item(const MenuAccess* a, void* menu, unsigned id, void** found, int* position) {
  int count = a->count(a->context, menu);
  for (int i = 0; i < count; i++) {
    void* sub = a->submenu(a->context, menu, i);
    if (sub ? find_item(a, sub, id, found, position) : a->item_id(a->context, menu, i) == id) {
      if (!sub) *found = menu, *position = i;
      return 1;
    }
  }
  return 0;
}

int app_translate_menu_item(const MenuAccess* a, void* menu, unsigned id, char* entry) {
  app_read_menu_text_entry(entry);
  void* owner = nullptr;
  int position = 0;
  if (!find_item(a, menu, id, &owner, &position)) return 0;
  a->set_text(a->context, owner, position, entry, a->is_grayed(a->context, owner, position));
  return 1;
}

// Each item of a popup takes one entry; a nested popup takes one for its title, then its items.
static void translate_items(Walk* w, void* popup) {
  const MenuAccess* a = w->access;
  int count = a->count(a->context, popup);
  for (int i = 0; i < count; i++) {
    void* sub = a->submenu(a->context, popup, i);
    if (sub) {
      app_translate_menu_popup(a, popup, i, w->entry);
      translate_items(w, sub);
    } else if (unsigned id = a->item_id(a->context, popup, i)) {  // a separator takes none
      app_translate_menu_item(a, popup, id, w->entry);
    }
  }
}

// The panel caption: at most 8 bytes, never half a double-byte character.
static void set_caption(const char* line) { app_copy_text(g_command_panel_labels[0], PANEL_LABEL_SIZE, line); }

// A label's four name bytes: a shorter line is padded with blanks, and a double-byte character
// that would not fit is replaced by a blank, so the accelerator suffix always follows intact.
static void set_label_name(int slot, const char* line) {
  char name[5];
  size_t n = app_copy_text(name, sizeof name, line);
  memset(name + n, ' ', 4 - n);
  memcpy(g_command_panel_labels[slot], name, 4);
}

static void read_panel_labels(void) {
  char line[256] = "";
  for (int slot = 0; slot < PANEL_LABEL_COUNT; slot++) {
    app_read_message_line(line);  // at the end of the file the last line serves again
    if (slot == 0) set_caption(line);
    else set_label_name(slot, line);
  }
}

void app_apply_message_file_to(const MenuAccess* access, void* menu) {
  if (!g_english_ui || !g_message_file) return;
  Walk w;
  w.access = access;
  w.entry[0] = 0;
  if (access && menu) {
    int count = access->count(access->context, menu);
    for (int i = 0; i < count; i++) {
      app_translate_menu_popup(access, menu, i, w.entry);
      void* sub = access->submenu(access->context, menu, i);
      if (sub) translate_items(&w, sub);
    }
  }
  read_panel_labels();
  for (const auto& l : ENGLISH_TOOL_LABELS) memcpy(g_tool_param_labels[l.slot], l.text, TOOL_LABEL_SIZE);
  app_close_message_file();
}
