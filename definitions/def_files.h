// def_files.h - the four definition files (tool table, arbor, controller, machine): their paths
// and load states, the one home of the definition file paths. The settings (with the command
// line's files) and the file commands set the paths; each reader records the write time and the
// load state, which the watcher reports once.
#pragma once
#include <cstdint>

enum DefFileIndex { DEF_FILE_TTL = 0, DEF_FILE_ATL = 1, DEF_FILE_CTL = 2, DEF_FILE_MTL = 3 };
enum DefFileLoadState { DEF_FILE_REPORTED = 0, DEF_FILE_LOADED = 1, DEF_FILE_MISSING = -1 };
enum { DEF_PATH_SIZE = 256 };

struct DefinitionFileState {
  char path[DEF_PATH_SIZE];
  int32_t load_state;     // DefFileLoadState
  uint64_t write_time;    // comparable stamp of app_os_file_write_time
};
extern DefinitionFileState g_def_files[4];

// Names the file a reader reads next (cut to DEF_PATH_SIZE - 1 bytes).
void def_set_file_path(int which, const char* path);
