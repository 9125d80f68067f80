// profile_win32.cpp - the Windows build reads and writes the settings file with the system's
// profile functions.
#include "shell/profile.h"

#include <windows.h>

int app_profile_read_string(const char* section, const char* key, const char* default_text,
                            char* out, size_t size, const char* path) {
  if (!out || size == 0) return 0;
  return (int)GetPrivateProfileStringA(section, key, default_text, out, (DWORD)size, path);
}

int app_profile_read_int(const char* section, const char* key, int default_value, const char* path) {
  return (int)GetPrivateProfileIntA(section, key, default_value, path);
}

int app_profile_write_string(const char* section, const char* key, const char* value, const char* path) {
  return WritePrivateProfileStringA(section, key, value, path) ? 1 : 0;
}
