// standins.cpp - shell services that start-up and shutdown call before they are built:
// no plug-in is loaded and the sound bank stays empty.
#include "shell/plugins.h"
#include "shell/sounds.h"

void app_load_plugins(void) {}
void app_init_plugins(void* main_window) {}
void app_release_plugins(void) {}
void app_unload_plugins(void) {}

void app_load_sounds(void) {}
void app_free_sounds(void) {}

// ---- settings, command line and message file, until their readers exist ----
#include <string.h>

#include "shell/command_line.h"
#include "shell/message_file.h"
#include "shell/settings.h"

AppPaths g_paths;
AppSettings g_settings;
uint8_t g_sync_mode;
char g_sync_share_name[SYNC_SHARE_NAME_SIZE] = "PALDEXSYNC";
uint8_t g_sync_total;
uint8_t g_sync_slot;

void app_load_settings(void) {
  g_settings.save.x = g_settings.save.y = g_settings.save.height = g_settings.save.wide = -1;
  g_settings.save.show = 1;
  g_settings.ime_version = 1;
  g_settings.display_guidance = 2;
}
void app_save_settings(void* main_window) {}
void app_join_path(const char* dir, const char* name, char* out) {
  size_t n = strlen(dir);
  if (n == 0) {
    strcpy(out, name);
    return;
  }
  strcpy(out, dir);
  if (dir[n - 1] != '\\') strcat(out, "\\");
  strcat(out, name);
}


int g_english_ui;
void app_open_message_file(void) {}
