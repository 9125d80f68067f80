// settings_records.cpp - the records the settings reader fills, kept apart from the reader so
// that code which only reads a setting does not pull the reader in.
#include "shell/settings.h"

AppPaths g_paths;
AppSettings g_settings;
InfoPanelLayout g_info_panel;
uint8_t g_sync_mode;
char g_sync_share_name[SYNC_SHARE_NAME_SIZE] = "PALDEXSYNC";
uint8_t g_sync_total;
uint8_t g_sync_slot;
