// log.cpp - the time-stamped log file paldex.log.
#include "shell/log.h"

#include <stdio.h>

#include "shell/files.h"
#include "shell/os.h"

FILE* g_log_file = nullptr;
static char g_log_dir[APP_PATH_SIZE];

void app_set_log_dir(const char* dir) { snprintf(g_log_dir, sizeof g_log_dir, "%s", dir); }

FILE* app_open_log(void) {
  char path[APP_PATH_SIZE * 2];
  app_join_path(g_log_dir, "paldex.log", path);
  if (!g_log_file) g_log_file = app_open_output_file(1, path, g_log_dir, 0);
  return g_log_file;
}

static void write_line(FILE* f, const char* text) {
  AppLocalTime t;
  app_os_local_time(&t);
  fprintf(f, "%04d/%02d/%02d %02d:%02d:%02d\x81\x46%s", t.year, t.month, t.day, t.hour, t.minute,
          t.second, text);
  fflush(f);
}

void app_write_log_line(const char* text) {
  if (g_log_file) write_line(g_log_file, text);
}

void app_close_log(void) {
  if (g_log_file) fclose(g_log_file);
  g_log_file = nullptr;
}

void app_log_once(const char* text) {
  if (g_log_file) {
    write_line(g_log_file, text);
    return;
  }
  if (app_open_log()) {
    write_line(g_log_file, text);
    app_close_log();
  }
}
