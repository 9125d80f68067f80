// settings.h - the settings record read from paldex.ini at start-up.
//
// AppSettings holds every key of the settings file; other subsystems read it and never the file.
// Records of other subsystems that the reader fills directly live with their owners.
#pragma once
#include <cstdint>

enum { APP_PATH_SIZE = 256 };

struct AppPaths {
  char settings_path[APP_PATH_SIZE];
  char program_path[APP_PATH_SIZE];
  char program_dir[APP_PATH_SIZE];
  char current_dir[APP_PATH_SIZE];
  char help_path[APP_PATH_SIZE];
  char log_dir[APP_PATH_SIZE];  // [OUTPUTdata] Target_LOGdir
};

// [Save] section: window placement and start-up state (integers).
struct SaveSettings {
  int display;      // DISPLAY: non-zero opens the window at the saved placement
  int work_color, tool_color, line_color, background;
  int x, y, height, wide;
  int show;         // SHOW: saved show state
  int view_p, view_t;
};

struct AppSettings {
  SaveSettings save;
  int ime_version;       // [Define] IME VERSION: OLD 0, anything else 1
  int display_guidance;  // [Define] DISPLAY GUIDANCE: NO 0, YES 1, other 2
  int cut_slices;        // [Define] threadnc: slices of the cutting pool (0 no pool)
  int cut_workers;       //   workers = slices - 1
  int offset_bands;      // [Define] threadno: bands of the offset pool (0 single-threaded)
};

enum SyncMode { SYNC_MODE_OFF = 0, SYNC_MODE_STATES = 1, SYNC_MODE_MAPFILE = 2 };
enum { SYNC_SHARE_NAME_SIZE = 36 };

extern AppPaths g_paths;
extern AppSettings g_settings;
extern uint8_t g_sync_mode;                        // SyncMode
extern char g_sync_share_name[SYNC_SHARE_NAME_SIZE];
extern uint8_t g_sync_total;                       // [Sync] SYNC TOTAL
extern uint8_t g_sync_slot;                        // [Sync] SYNC NO - 1, at least 0

// Reads the settings file (paths, every section, batch overrides).
void app_load_settings(void);
// Writes the placement, work block sizes and colours back at exit.
void app_save_settings(void* main_window);
// out := name when dir is empty; else dir, a "\" unless dir ends with one, then name.
void app_join_path(const char* dir, const char* name, char* out);
