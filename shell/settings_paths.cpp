// settings_paths.cpp - the program, current and settings paths, and resolving data files.
#include <stdio.h>
#include <string.h>

#include "shell/command_line.h"
#include "shell/files.h"
#include "shell/os.h"
#include "shell/settings.h"
#include "shell/settings_internal.h"



static int opens_for_reading(const char* path) {
  FILE* f = app_open_file(path, "r");
  if (!f) return 0;
  fclose(f);
  return 1;
}

static void full_path(const char* name, char* out) {
  if (!app_os_full_path(name, out, APP_PATH_SIZE)) app_settings_copy_cut(out, APP_PATH_SIZE, name);
}

int app_find_data_file(const char* dir, const char* name, char* out) {
  if (app_settings_has_separator(name)) {
    full_path(name, out);
    return opens_for_reading(out);
  }
  app_join_path(dir, name, out);
  if (opens_for_reading(out)) return 1;
  full_path(name, out);
  return opens_for_reading(out);
}

void app_resolve_data_file(const char* dir, const char* name, char* out) {
  if (app_find_data_file(dir, name, out) || app_settings_has_separator(name)) return;
  app_join_path(g_paths.program_dir, name, out);
}

void app_locate_program(void) {
  app_locate_program_dirs(g_paths.current_dir, g_paths.program_path, g_paths.program_dir);
}

void app_locate_settings_file(void) {
  app_locate_program();
  app_settings_copy_cut(g_paths.settings_name, APP_PATH_SIZE, g_cmdline.settings_name[0] ? g_cmdline.settings_name : "paldex.ini");
  const char* name = g_paths.settings_name;
  if (app_settings_has_separator(name)) app_settings_copy_cut(g_paths.settings_path, APP_PATH_SIZE, name);
  else app_join_path(g_paths.current_dir, name, g_paths.settings_path);
  // A name with a folder stays that path even when the file does not exist yet: the write-back
  // at exit creates it there. Only a bare name falls back to the program directory.
  if (!opens_for_reading(g_paths.settings_path) && !app_settings_has_separator(name))
    app_join_path(g_paths.program_dir, name, g_paths.settings_path);
  if (opens_for_reading("HELP\\index.htm")) strcpy(g_paths.help_path, "HELP\\index.htm");
  else app_join_path(g_paths.program_dir, "HELP\\index.htm", g_paths.help_path);
}
