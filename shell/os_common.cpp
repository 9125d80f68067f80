// os_common.cpp - the operating-system services both sides share: whole-file writes and the
// failure injection of the tests, and the program folder's libraries.
#include "shell/os.h"

#include <cstring>

namespace {
int g_fault_countdown[APP_OS_FAULT_KINDS];  // 0: no failure planned
}

void app_os_inject_fault(int kind, int nth) {
  if (kind < 0 || kind >= APP_OS_FAULT_KINDS) return;
  g_fault_countdown[kind] = nth > 0 ? nth : 0;
}

int app_os_fault_due(int kind) {
  int& n = g_fault_countdown[kind];
  if (n == 0) return 0;
  return --n == 0;
}

int app_os_write_file(const char* path, const void* data, size_t size) {
  FILE* f = app_os_fopen(path, "wb");
  if (!f) return 0;
  int ok = fwrite(data, 1, size, f) == size && !app_os_fault_due(APP_OS_FAULT_WRITE);
  ok = fflush(f) == 0 && ok;
  ok = fclose(f) == 0 && !app_os_fault_due(APP_OS_FAULT_CLOSE) && ok;
  return ok;
}

void* app_os_load_program_library(const char* name, char* folder, size_t folder_size) {
  char path[1024];
  if (folder && folder_size) folder[0] = 0;
  if (!app_os_module_path(path, sizeof path)) return nullptr;
  char* cut = nullptr;
  for (char* p = path; *p; p++)
    if (*p == '\\' || *p == '/') cut = p;
  if (!cut) return nullptr;  // no folder: never a bare name, which the system would search for
  size_t dir = (size_t)(cut - path) + 1;
  if (dir + strlen(name) + 1 > sizeof path) return nullptr;
  strcpy(path + dir, name);
  if (folder && folder_size > dir) {
    memcpy(folder, path, dir);
    folder[dir] = 0;
  }
  return app_os_file_exists(path) ? app_os_load_library(path) : nullptr;
}
