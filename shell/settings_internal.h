// settings_internal.h - small text helpers shared by the settings reader's files.
#pragma once
#include <string.h>

// Copies text into out, cut to size - 1 bytes (a settings value longer than its buffer).
inline void app_settings_copy_cut(char* out, size_t size, const char* text) {
  size_t n = strlen(text);
  if (n > size - 1) n = size - 1;
  memmove(out, text, n);
  out[n] = 0;
}

// 1 when a file name holds a folder separator.
inline int app_settings_has_separator(const char* name) { return strchr(name, '\\') || strchr(name, '/'); }
