// profile_win32.cpp - the Windows build reads the settings file with the system's profile
// functions. Writes go through the portable writer (profile.cpp): the system's rewrites the file
// in place, so a kill, a full disk or a second copy writing at the same time could leave it cut
// short.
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
