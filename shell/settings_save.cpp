// settings_save.cpp - the write-back at exit (app_save_settings) and the work-block texts.
//
// Written, in this order: [Save] DISPLAY; the window placement (SHOW, X, Y, HEIGHT, WIDE) when
// DISPLAY is 1 and the window is not minimised; VIEW_P, VIEW_T; each colour switch and the
// [Define] colours it selects; [DMFdata] INITIAL SIZE and INITIAL SIZE2. Everything else in the
// file stays as the user wrote it. In batch mode nothing is written.
//
// The writes form one group (app_profile_begin_group): the file is read once, every write changes
// its text in memory, and the result replaces the file whole in one step. A kill, a full disk or
// another copy ending at the same moment leaves the old file or one copy's new one, never a
// file cut short or a mix. A failure keeps the old file, is logged and, in the window, told.
#include <stdio.h>
#include <string.h>

#include "shell/colors.h"
#include "shell/command_line.h"
#include "shell/log.h"
#include "shell/message_box.h"
#include "shell/message_file.h"
#include "shell/profile.h"
#include "shell/settings.h"
#include "work/work_model.h"

enum { NUMBER_TEXT_SIZE = 20 };

int app_format_number(char* out, size_t size, double value) {
  // The integer test only where the truncation to 32 bits is defined.
  if (value > -2147483649.0 && value < 2147483648.0 && value == (double)(int)value) {
    return snprintf(out, size, "%d", (int)value) < (int)size;
  }
  int fitted = snprintf(out, size, "%f", value) < (int)size;
  if (!strchr(out, '.')) return fitted;
  size_t n = strlen(out);
  while (n > 0 && out[n - 1] == '0') out[--n] = 0;
  return fitted;
}

// A work-block text being built into a buffer of known size; fitted turns 0 when a number or
// the whole text had to be cut.
struct BlockText {
  char* out;
  size_t size, length;
  int fitted;
};

static void append_text(BlockText* t, const char* text) {
  size_t n = strlen(text);
  if (t->length + n >= t->size) {
    t->fitted = 0;
    return;
  }
  memcpy(t->out + t->length, text, n + 1);
  t->length += n;
}

static void append_number(BlockText* t, double value, const char* after) {
  char num[NUMBER_TEXT_SIZE];
  if (!app_format_number(num, sizeof num, value)) t->fitted = 0;
  append_text(t, num);
  append_text(t, after);
}

enum { INITIAL_SIZE_TEXT = 128, INITIAL_SIZE2_TEXT = 256 };

int app_write_initial_size(char* out) {
  BlockText t = {out, INITIAL_SIZE_TEXT, 0, 1};
  out[0] = 0;
  append_text(&t, "(");
  for (int i = 0; i < 3; i++) append_number(&t, g_work.block_min[i], ",");
  for (int i = 0; i < 3; i++) append_number(&t, g_work.block_max[i], i < 2 ? "," : ")");
  return t.fitted;
}

int app_write_initial_size2(char* out) {
  static const char* const LOW[3] = {"LEFT,", "FRONT,", "BOTTOM,"};
  static const char* const HIGH[3] = {"RIGHT,", "BACK,", "TOP,"};
  const InitialSize2* s = &g_settings.initial_size2;
  BlockText t = {out, INITIAL_SIZE2_TEXT, 0, 1};
  out[0] = 0;
  append_text(&t, "(");
  for (int a = 0; a < 3; a++) {
    append_text(&t, s->anchor[a] == -1 ? LOW[a] : s->anchor[a] == 1 ? HIGH[a] : "CENTER,");
    append_number(&t, s->size[a], ",");
    append_number(&t, s->low_margin[a], ",");
    append_number(&t, s->high_margin[a], a < 2 ? "," : ")");
  }
  return t.fitted;
}

// A block text with a number cut short would read back as another block: the key keeps the
// text the file has, and the log says why.
static void write_block_text(const char* key, int fitted, const char* text) {
  if (fitted) {
    app_profile_write_string("DMFdata", key, text, g_paths.settings_path);
    return;
  }
  char line[128];
  snprintf(line, sizeof line, "Settings: [DMFdata] %s not written: a number is too long for its text\n", key);
  app_log_once(line);
}

static void write_int(const char* section, const char* key, int value) {
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  app_profile_write_string(section, key, text, g_paths.settings_path);
}

static void write_colors(const int* indices, int count) {
  for (int i = 0; i < count; i++) app_write_ini_color(app_color_key_of(indices[i]), g_colors.c[indices[i]]);
}

static void write_placement(void* main_window) {
  SaveSettings* s = &g_settings.save;
  if (s->display != 1) return;
  WindowPlacement p;
  int got = app_read_window_placement(main_window, &p);
  if (got && p.minimized) return;
  if (got) {
    s->x = p.left;
    s->y = p.top;
    s->height = p.bottom - p.top;
    s->wide = p.right - p.left;
    s->show = p.show;
  }
  write_int("Save", "SHOW", s->show);
  write_int("Save", "X", s->x);
  write_int("Save", "Y", s->y);
  write_int("Save", "HEIGHT", s->height);
  write_int("Save", "WIDE", s->wide);
}

static void write_keys(void* main_window) {
  SaveSettings* s = &g_settings.save;
  write_int("Save", "DISPLAY", s->display);
  write_placement(main_window);
  write_int("Save", "VIEW_P", s->view_p);
  write_int("Save", "VIEW_T", s->view_t);

  write_int("Save", "WORK COLOR", s->work_color);
  static const int WORK_COLORS[] = {COLOR_WORK, COLOR_PEN1, COLOR_PEN2, COLOR_PEN3, COLOR_PEN4, COLOR_PEN5,
                                    COLOR_PEN6, COLOR_PEN7, COLOR_UP_CUT, COLOR_DOWN_CUT, COLOR_VERTICAL_CUT,
                                    COLOR_PENKI, COLOR_WORK2};
  if (s->work_color == 1) write_colors(WORK_COLORS, (int)(sizeof WORK_COLORS / sizeof WORK_COLORS[0]));

  write_int("Save", "TOOL COLOR", s->tool_color);
  if (s->tool_color == 1) {
    app_profile_write_string("Define", "TOOL-TOP COLOR MODE",
                             g_settings.tool_top_color_mode == 1 ? "SPECIFIED" : "PEN COLOR", g_paths.settings_path);
    static const int TOOL_COLORS[] = {COLOR_TOOL_TOP, COLOR_TOOL_SIDE, COLOR_ARBOR, COLOR_ATTACHMENT};
    write_colors(TOOL_COLORS, 4);
  }

  write_int("Save", "LINE COLOR", s->line_color);
  static const int LINE_COLORS[] = {COLOR_TOP_PATH, COLOR_CONTROL_PATH, COLOR_CUT_PATH, COLOR_CONSTRUCTION,
                                    COLOR_PLUS, COLOR_MINUS};
  if (s->line_color != 0) write_colors(LINE_COLORS, 6);

  write_int("Save", "BACKGROUND", s->background);
  static const int BACKGROUND_COLOR[] = {COLOR_VIEW_BACKGROUND};
  if (s->background == 1) write_colors(BACKGROUND_COLOR, 1);

  char text[APP_PATH_SIZE];
  write_block_text("INITIAL SIZE", app_write_initial_size(text), text);
  // Never read (the command line defined the block) and never set by the dialog: the user's
  // text stays in the file rather than being replaced by zeros.
  if (g_settings.initial_size2.valid) {
    write_block_text("INITIAL SIZE2", app_write_initial_size2(text), text);
  }
}

// Why the settings file was not written, in the log's English and in the user's language.
static void failure_texts(int rc, const char** english, const char** japanese) {
  switch (rc) {
    case APP_INI_READ_FAILED:
      *english = "the file could not be read";
      *japanese = "ファイルを読み込めません";
      return;
    case APP_INI_NO_SCRATCH:
      *english = "no new file could be made beside it";
      *japanese = "同じフォルダに新しいファイルを作成できません";
      return;
    case APP_INI_WRITE_FAILED:
      *english = "the new file could not be written whole (is the disk full?)";
      *japanese = "新しいファイルを最後まで書き込めません（ディスクの空き不足？）";
      return;
    default:
      *english = "the new file could not take the old one's place";
      *japanese = "新しいファイルで置き換えられません";
      return;
  }
}

static AppIniResult write_back(void* main_window, int tell_user) {
  if (g_batch_mode) return APP_INI_DONE;
  app_profile_begin_group(g_paths.settings_path);
  write_keys(main_window);
  AppIniResult rc = app_profile_end_group();
  if (rc == APP_INI_DONE) return rc;
  const char *english, *japanese;
  failure_texts(rc, &english, &japanese);
  char text[APP_PATH_SIZE + 256];
  snprintf(text, sizeof text, "Settings: %s not written: %s; it keeps its previous settings\n",
           g_paths.settings_path, english);
  app_log_once(text);
  if (!tell_user) return rc;
  if (g_english_ui) {
    snprintf(text, sizeof text, "The settings could not be saved in %s: %s.\nThe file keeps its previous settings.",
             g_paths.settings_path, english);
  } else {
    snprintf(text, sizeof text, "設定を %s に保存できませんでした：%s。\nファイルは以前の設定のままです。",
             g_paths.settings_path, japanese);
  }
  app_message_box(main_window, text, "PALDEX2000", APP_BOX_ERROR);
  return rc;
}

AppIniResult app_save_settings(void* main_window) { return write_back(main_window, 1); }

AppIniResult app_save_settings_at_session_end(void* main_window) { return write_back(main_window, 0); }

int app_write_setting(const char* section, const char* key, const char* value) {
  if (app_profile_write_string(section, key, value, g_paths.settings_path)) return 1;
  char text[APP_PATH_SIZE + 160];
  snprintf(text, sizeof text, "Settings: %s not written in %s; it keeps its previous value\n", key,
           g_paths.settings_path);
  app_log_once(text);
  return 0;
}
