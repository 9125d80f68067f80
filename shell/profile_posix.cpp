// profile_posix.cpp - the native build has no profile functions of its own: the portable reader
// and writer serve.
#include "shell/profile.h"

int app_profile_read_string(const char* section, const char* key, const char* default_text,
                            char* out, size_t size, const char* path) {
  return app_ini_read_string(section, key, default_text, out, size, path);
}

int app_profile_read_int(const char* section, const char* key, int default_value, const char* path) {
  return app_ini_read_int(section, key, default_value, path);
}
