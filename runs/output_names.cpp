// output_names.cpp - the run outputs' settings record and the bounded builders of their names.
#include <string.h>

#include "runs/run_outputs.h"
#include "shell/files.h"
#include "shell/os.h"

// Holds the run outputs' settings and builds and compares the names those outputs are written
// under. The builders measure the whole result first, so a name that does not fit gives 0 and an
// empty string, not a cut name. Scans by character step over double-byte pairs, whose second byte
// can have the value of a dot, a letter or a backslash.
RunOutputSettings g_run_output_settings;

// Cuts text that is too long; size must be at least 1, since the end mark is always written.
static void set_text(char* out, size_t size, const char* text) {
  size_t n = strlen(text);
  if (n >= size) n = size - 1;
  memcpy(out, text, n);
  out[n] = 0;
}

void run_init_output_settings(void) {
  RunOutputSettings* s = &g_run_output_settings;
  memset(s, 0, sizeof *s);
  set_text(s->verify_suffix, sizeof s->verify_suffix, "txt");
  s->opt_nc = OPT_NC_OPEN;
  set_text(s->opt_nc_suffix, sizeof s->opt_nc_suffix, "ONC");
  s->opt_cut = OPT_CUT_OPTIMIZE;
  s->opt_aircut = OPT_AIR_ESCAPE;
  s->escape_height = 3.0;
  set_text(s->cut_data_suffix_txt, sizeof s->cut_data_suffix_txt, "TXT");
  set_text(s->cut_data_suffix_bin, sizeof s->cut_data_suffix_bin, "BIN");
}

static int is_separator(char c) { return c == '\\' || c == '/'; }

int run_join_output_path(char* out, size_t size, const char* dir, const char* name) {
  size_t nd = strlen(dir), nn = strlen(name);
  int slash = nd > 0 && !is_separator(dir[nd - 1]);
  if (size == 0) return 0;
  out[0] = 0;
  // The 1 is for the end mark: a directory of 6 characters without a final separator and a name of
  // 5 need 6 + 1 + 5 + 1 = 13 bytes. An empty directory gets no separator.
  if (nd + (size_t)slash + nn + 1 > size) return 0;
  memcpy(out, dir, nd);
  if (slash) out[nd] = '\\';
  memcpy(out + nd + slash, name, nn + 1);
  return 1;
}

// Start of the last path component (never inside a double-byte character).
static const char* last_component(const char* path) {
  const char* a = app_find_last_char(path, '\\');
  const char* b = app_find_last_char(path, '/');
  const char* s = a > b ? a : b;
  return s ? s + 1 : path;
}

// First "." of a name, skipping double-byte characters.
static const char* first_dot(const char* name) {
  for (const char* p = name; *p; p++) {
    if (app_is_lead_byte((unsigned char)*p) && p[1]) {
      p++;
      continue;
    }
    if (*p == '.') return p;
  }
  return nullptr;
}

// Cuts at the first dot, not the last: "part.v2.nc" with "ONC" becomes "part.ONC". out must not
// overlap path, because it is emptied before the stem is copied.
int run_title_with_suffix(char* out, size_t size, const char* path, const char* suffix) {
  const char* title = last_component(path);
  const char* dot = first_dot(title);
  size_t stem = dot ? (size_t)(dot - title) : strlen(title);
  size_t ns = strlen(suffix);
  if (size == 0) return 0;
  out[0] = 0;
  if (stem + 1 + ns + 1 > size) return 0;
  memcpy(out, title, stem);
  out[stem] = '.';
  memcpy(out + stem + 1, suffix, ns + 1);
  return 1;
}

static void fold_case(char* s) {
  for (; *s; s++) {
    if (app_is_lead_byte((unsigned char)*s) && s[1]) {
      s++;
      continue;
    }
    if (*s >= 'a' && *s <= 'z') *s = (char)(*s - 'a' + 'A');
    if (*s == '/') *s = '\\';
  }
}

int run_same_file(const char* a, const char* b) {
  char fa[1024], fb[1024];
  if (!a[0] || !b[0]) return 0;
  // A path that cannot be resolved is compared as it was given.
  if (!app_os_full_path(a, fa, sizeof fa)) set_text(fa, sizeof fa, a);
  if (!app_os_full_path(b, fb, sizeof fb)) set_text(fb, sizeof fb, b);
  fold_case(fa);
  fold_case(fb);
  return strcmp(fa, fb) == 0;
}
