// colors.cpp - the colour table, its [Define] keys and the colour-scheme (.CTC) file.
#include "shell/colors.h"

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "definitions/tokenizers.h"
#include "shell/files.h"
#include "shell/profile.h"
#include "shell/settings.h"

ColorEdit g_color_edit;

const ColorKey COLOR_KEYS[COLOR_EDIT_COUNT] = {
    {"WORK COLOR", "(127,127,255)", COLOR_WORK},
    {"PEN1 COLOR", "(0,255,0)", COLOR_PEN1},
    {"PEN2 COLOR", "(255,255,0)", COLOR_PEN2},
    {"PEN3 COLOR", "(192,192,192)", COLOR_PEN3},
    {"PEN4 COLOR", "(191,191,0)", COLOR_PEN4},
    {"PEN5 COLOR", "(191,0,191)", COLOR_PEN5},
    {"PEN6 COLOR", "(0,191,191)", COLOR_PEN6},
    {"PEN7 COLOR", "(255,0,127)", COLOR_PEN7},
    {"UP-CUT COLOR", "(106,181,181)", COLOR_UP_CUT},
    {"DOWN-CUT COLOR", "(0,127,255)", COLOR_DOWN_CUT},
    {"VERTICAL-CUT COLOR", "(127,0,255)", COLOR_VERTICAL_CUT},
    {"PENKI COLOR", "(255,127,0)", COLOR_PENKI},
    {"WORK COLOR2", "(255,128,255)", COLOR_WORK2},
    {"TOOL-TOP COLOR", "(255,0,128)", COLOR_TOOL_TOP},
    {"TOOL-SIDE COLOR", "(128,128,192)", COLOR_TOOL_SIDE},
    {"ARBOR COLOR", "(0,128,0)", COLOR_ARBOR},
    {"ATTACHMENT COLOR", "(0,128,128)", COLOR_ATTACHMENT},
    {"TOP-PATH COLOR", "(255,0,0)", COLOR_TOP_PATH},
    {"CONTROL-PATH COLOR", "(255,128,0)", COLOR_CONTROL_PATH},
    {"CUT-PATH COLOR", "(255,0,255)", COLOR_CUT_PATH},
    {"CONSTRUCTION COLOR", "(255,255,0)", COLOR_CONSTRUCTION},
    {"PLUS COLOR", "(255,255,0)", COLOR_PLUS},
    {"MINUS COLOR", "(255,0,0)", COLOR_MINUS},
    {"BACKGROUND", "(255,255,255)", COLOR_VIEW_BACKGROUND},
};

const int COLOR_EDIT_INDEX[COLOR_EDIT_COUNT] = {
    COLOR_WORK,       COLOR_PEN1,         COLOR_PEN2,     COLOR_PEN3,        COLOR_PEN4,
    COLOR_PEN5,       COLOR_PEN6,         COLOR_PEN7,     COLOR_WORK2,       COLOR_PENKI,
    COLOR_VERTICAL_CUT, COLOR_UP_CUT,     COLOR_DOWN_CUT, COLOR_TOOL_TOP,    COLOR_TOOL_SIDE,
    COLOR_ARBOR,      COLOR_ATTACHMENT,   COLOR_TOP_PATH, COLOR_CONTROL_PATH, COLOR_CUT_PATH,
    COLOR_CONSTRUCTION, COLOR_PLUS,       COLOR_MINUS,    COLOR_VIEW_BACKGROUND,
};

// The scheme file's keys in the order they are tested: a key that begins another key comes
// after it (WORK COLOR2 before WORK COLOR). Its background key is "BACKGROUND COLOR".
static const struct {
  const char* key;
  int index;
} SCHEME_KEYS[COLOR_EDIT_COUNT] = {
    {"WORK COLOR2", COLOR_WORK2},
    {"WORK COLOR", COLOR_WORK},
    {"UP-CUT COLOR", COLOR_UP_CUT},
    {"DOWN-CUT COLOR", COLOR_DOWN_CUT},
    {"VERTICAL-CUT COLOR", COLOR_VERTICAL_CUT},
    {"PENKI COLOR", COLOR_PENKI},
    {"TOOL-TOP COLOR", COLOR_TOOL_TOP},
    {"TOOL-SIDE COLOR", COLOR_TOOL_SIDE},
    {"ARBOR COLOR", COLOR_ARBOR},
    {"ATTACHMENT COLOR", COLOR_ATTACHMENT},
    {"TOP-PATH COLOR", COLOR_TOP_PATH},
    {"CUT-PATH COLOR", COLOR_CUT_PATH},
    {"CONTROL-PATH COLOR", COLOR_CONTROL_PATH},
    {"CONSTRUCTION COLOR", COLOR_CONSTRUCTION},
    {"PLUS COLOR", COLOR_PLUS},
    {"MINUS COLOR", COLOR_MINUS},
    {"BACKGROUND COLOR", COLOR_VIEW_BACKGROUND},
    {"PEN7 COLOR", COLOR_PEN7},
    {"PEN6 COLOR", COLOR_PEN6},
    {"PEN5 COLOR", COLOR_PEN5},
    {"PEN4 COLOR", COLOR_PEN4},
    {"PEN3 COLOR", COLOR_PEN3},
    {"PEN2 COLOR", COLOR_PEN2},
    {"PEN1 COLOR", COLOR_PEN1},
};

static int color_component(double v) {
  double t = trunc(v);
  if (!(t > 0.0)) return 0;
  return t > 255.0 ? 255 : (int)t;
}

void app_parse_color_text(const char* text, uint32_t* out) {
  if (strcasecmp(text, "BLACK") == 0) {
    *out = 0;
    return;
  }
  if (strcasecmp(text, "WHITE") == 0) {
    *out = app_rgb(255, 255, 255);
    return;
  }
  int pos = 0;
  double r, g, b;
  def_next_double(&pos, text, &r);
  def_next_comma_double(&pos, text, &g);
  def_next_comma_double(&pos, text, &b);
  *out = app_rgb(color_component(r), color_component(g), color_component(b));
}

void app_read_ini_color(const char* key, const char* def, uint32_t* out) {
  char text[APP_PATH_SIZE];
  app_read_ini_text("Define", key, def, text, sizeof text);
  app_parse_color_text(text, out);
}

void app_read_color_keys(void) {
  for (const ColorKey& k : COLOR_KEYS) {
    uint32_t c;
    app_read_ini_color(k.key, k.def, &c);
    app_set_color(k.index, c);
  }
}

int app_write_ini_color(const char* key, uint32_t color) {
  char text[40];
  snprintf(text, sizeof text, "(%d,%d,%d)", app_color_red(color), app_color_green(color),
           app_color_blue(color));
  return app_profile_write_string("Define", key, text, g_paths.settings_path);
}

const char* app_color_key_of(int index) {
  for (const ColorKey& k : COLOR_KEYS)
    if (k.index == index) return k.key;
  return nullptr;
}

static int edit_slot_of(int index) {
  for (int s = 0; s < COLOR_EDIT_COUNT; s++)
    if (COLOR_EDIT_INDEX[s] == index) return s;
  return -1;
}

void ui_copy_colors_to_edit(void) {
  for (int s = 0; s < COLOR_EDIT_COUNT; s++) g_color_edit.c[s] = g_colors.c[COLOR_EDIT_INDEX[s]];
}

void ui_copy_colors_from_edit(void) {
  for (int s = 0; s < COLOR_EDIT_COUNT; s++) app_set_color(COLOR_EDIT_INDEX[s], g_color_edit.c[s]);
}

// One scheme line: the first key it begins with (case ignored) names the colour; the value
// follows after blanks, tabs and "=". Trailing blanks and the line end (CR LF or LF) are cut, so
// that "WHITE" still reads as white when the line was written with CRLF or a blank after it.
static void apply_scheme_line(char* line) {
  for (const auto& k : SCHEME_KEYS) {
    size_t n = strlen(k.key);
    if (strncasecmp(line, k.key, n) != 0) continue;
    char* v = line + n;
    while (*v == ' ' || *v == '\t' || *v == '=') v++;
    size_t len = strlen(v);
    while (len > 0 && (v[len - 1] == '\n' || v[len - 1] == '\r' || v[len - 1] == ' ' || v[len - 1] == '\t'))
      v[--len] = 0;
    app_parse_color_text(v, &g_color_edit.c[edit_slot_of(k.index)]);
    return;
  }
}

// A file that cannot be read to its end leaves the edit copy as it was: half a scheme is none.
int app_load_color_scheme(const char* path) {
  FILE* f = app_open_file(path, "rb");
  if (!f) return 0;
  ColorEdit before = g_color_edit;
  ui_copy_colors_to_edit();
  char line[256];
  while (def_read_line(f, line, sizeof line)) apply_scheme_line(line);
  int failed = ferror(f);
  fclose(f);
  if (failed) g_color_edit = before;
  return !failed;
}
