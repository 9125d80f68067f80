// colors.h - the colour table's settings keys and the colour-scheme file.
//
// g_colors (shell/color_table.h) is the live table (25 entries, ColorIndex); g_color_edit the edit copy of the 24 keyed
// colours, in the colour dialog's order (ColorEditSlot), that the dialog and the scheme loader
// work on. The copies between them are plain data moves; pens and brushes are the view's.
//
//   app_parse_color_text     "BLACK", "WHITE" or three numbers (truncated, limited to 0..255)
//   app_read_ini_color       one [Define] colour key of the settings file
//   app_read_color_keys      all 24 keys in the settings file's order
//   app_write_ini_color      one [Define] colour key as "(r,g,b)"
//   app_load_color_scheme    a .CTC file into g_color_edit; 1 read, 0 not opened
#pragma once
#include <cstdint>

#include "shell/color_table.h"  // ColorIndex, g_colors, app_rgb

// Slots of the edit copy, in the colour dialog's order.
enum ColorEditSlot {
  EDIT_WORK = 0, EDIT_PEN1, EDIT_PEN2, EDIT_PEN3, EDIT_PEN4, EDIT_PEN5, EDIT_PEN6, EDIT_PEN7,
  EDIT_WORK2, EDIT_PENKI, EDIT_VERTICAL_CUT, EDIT_UP_CUT, EDIT_DOWN_CUT, EDIT_TOOL_TOP,
  EDIT_TOOL_SIDE, EDIT_ARBOR, EDIT_ATTACHMENT, EDIT_TOP_PATH, EDIT_CONTROL_PATH, EDIT_CUT_PATH,
  EDIT_CONSTRUCTION, EDIT_PLUS, EDIT_MINUS, EDIT_BACKGROUND,
  COLOR_EDIT_COUNT = 24
};

struct ColorEdit {
  uint32_t c[COLOR_EDIT_COUNT];
};

// One keyed colour: its settings key, its default text, its table entry.
struct ColorKey {
  const char* key;
  const char* def;
  int index;
};
// The 24 [Define] keys in the order the settings file is read.
extern const ColorKey COLOR_KEYS[COLOR_EDIT_COUNT];
// Table entry of each edit slot.
extern const int COLOR_EDIT_INDEX[COLOR_EDIT_COUNT];

extern ColorEdit g_color_edit;

void app_parse_color_text(const char* text, uint32_t* out);
void app_read_ini_color(const char* key, const char* def, uint32_t* out);
void app_read_color_keys(void);
int app_write_ini_color(const char* key, uint32_t color);
const char* app_color_key_of(int index);  // the [Define] key of a table entry, or null
int app_load_color_scheme(const char* path);

// The live colours into the edit copy, and back (COLOR_TOOL_PEN is not touched).
void ui_copy_colors_to_edit(void);
void ui_copy_colors_from_edit(void);
