// files.cpp - the file and path helpers every subsystem uses.
#include "shell/files.h"

#include <string.h>

#include "shell/message_box.h"
#include "shell/message_file.h"
#include "shell/os.h"

FILE* app_open_file(const char* path, const char* mode) { return app_os_fopen(path, mode); }

FILE* app_open_output_file(int append, const char* path, const char* folder, int show_message) {
  const char* mode = append ? "a" : "w";
  FILE* f = app_open_file(path, mode);
  if (f) return f;
  if (app_os_open_error() == APP_OS_PATH_NOT_FOUND && folder && folder[0]) {
    app_os_make_dir(folder);
    f = app_open_file(path, mode);
    if (f) return f;
  }
  if (show_message)
    app_message_box(app_message_box_owner(), g_english_ui ? "Write protect" : "書き込み保護されています", path,
                    APP_BOX_OK);
  return nullptr;
}

FILE* app_open_scratch_beside(const char* target, const char* mode, char* out, size_t size) {
  static unsigned s_made;
  for (int attempt = 0; attempt < 64; attempt++) {
    // A name taken (by anyone) only costs another attempt: the next one differs.
    unsigned n = s_made++;
    int len = snprintf(out, size, "%s.%08x%04x.tmp", target, (unsigned)app_os_tick_ms() ^ (n * 2654435761u),
                       n & 0xFFFFu);
    if (len < 0 || (size_t)len >= size) break;
    FILE* f = app_os_create_new(out, mode);
    if (f) return f;
    if (!app_os_file_exists(out)) break;  // not a clash: the folder cannot take the file
  }
  if (size) out[0] = 0;
  return nullptr;
}

// Shift-JIS lead bytes: 0x81-0x9F and 0xE0-0xFC. A lead byte always takes the next byte with it,
// so the scan walks characters, not bytes, and a trail byte equal to ch is never a match.
int app_is_lead_byte(int ch) {
  ch &= 0xFF;
  return (ch >= 0x81 && ch <= 0x9F) || (ch >= 0xE0 && ch <= 0xFC);
}

static int is_text_end(char ch) { return ch == '\0' || ch == '\r' || ch == '\n'; }

size_t app_copy_text(char* out, size_t size, const char* text) {
  size_t n = 0;
  while (!is_text_end(text[n]) && n + 1 < size) {
    if (!app_is_lead_byte((unsigned char)text[n])) {
      n++;
      continue;
    }
    // A lead byte before the end of the text or line is no character: it is left out.
    if (is_text_end(text[n + 1]) || n + 2 >= size) break;
    n += 2;
  }
  if (size > 0) {
    memcpy(out, text, n);
    out[n] = '\0';
  }
  return n;
}

const char* app_find_last_char(const char* text, int ch) {
  const char* last = nullptr;
  for (const char* p = text; *p; p++) {
    if (app_is_lead_byte((unsigned char)*p)) {
      if (p[1] == 0) break;
      p++;
      continue;
    }
    if ((unsigned char)*p == (unsigned char)ch) last = p;
  }
  return last;
}

// Puts part in front of result, joined by "\" when result is not empty. 0 when it would not fit.
static int prepend(char* result, size_t cap, const char* part, size_t part_len) {
  size_t have = strlen(result);
  size_t sep = have ? 1 : 0;
  if (part_len + sep + have + 1 > cap) return 0;
  memmove(result + part_len + sep, result, have + 1);
  memcpy(result, part, part_len);
  if (sep) result[part_len] = '\\';
  return 1;
}

int app_normalize_path_case(const char* path, char* result, size_t size) {
  enum { WORK = 1024 };
  char work[WORK];
  char built[WORK] = "";
  char name[WORK];
  size_t n = strlen(path);
  if (n >= WORK) return 0;
  memcpy(work, path, n + 1);
  if (!app_os_find_disk_name(work, name, sizeof name)) return 0;
  for (;;) {
    char* cut = const_cast<char*>(app_find_last_char(work, '\\'));
    if (!cut) {
      if (!prepend(built, sizeof built, work, strlen(work))) return 0;
      break;
    }
    if (!prepend(built, sizeof built, name, strlen(name))) return 0;
    *cut = 0;
    if (!app_os_find_disk_name(work, name, sizeof name)) {
      // A drive such as "C:" (or an empty root) is kept as written.
      if (!prepend(built, sizeof built, work, strlen(work))) return 0;
      break;
    }
  }
  size_t len = strlen(built);
  if (len >= size) return 0;
  memcpy(result, built, len + 1);
  return 1;
}

long app_resolve_shortcut(char* path, size_t size, int* length_out) {
  return app_os_resolve_shortcut(path, size, length_out);
}

static void copy_cut(char* out, size_t size, const char* text) {
  size_t n = strlen(text);
  if (n > size - 1) n = size - 1;
  memmove(out, text, n);
  out[n] = 0;
}

void app_join_path(const char* dir, const char* name, char* out) {
  char joined[2 * APP_PATH_SIZE + 2];
  size_t n = strlen(dir);
  if (n == 0) {
    copy_cut(out, APP_PATH_SIZE, name);
    return;
  }
  snprintf(joined, sizeof joined, "%s%s%s", dir, (dir[n - 1] == '\\' || dir[n - 1] == '/') ? "" : "\\", name);
  copy_cut(out, APP_PATH_SIZE, joined);
}

// The last "\" (or "/") of a path, never the second byte of a double-byte character.
static const char* last_separator(const char* path) {
  const char* a = app_find_last_char(path, '\\');
  const char* b = app_find_last_char(path, '/');
  return a > b ? a : b;
}

void app_locate_program_dirs(char* current_dir, char* program_path, char* program_dir) {
  if (!app_os_current_dir(current_dir, APP_PATH_SIZE)) current_dir[0] = 0;
  if (!app_os_module_path(program_path, APP_PATH_SIZE)) program_path[0] = 0;
  const char* sep = last_separator(program_path);
  size_t prefix = sep ? (size_t)(sep - program_path) + 1 : 0;
  if (prefix > 2) {
    memcpy(program_dir, program_path, prefix);
    program_dir[prefix] = 0;
  } else {
    strcpy(program_dir, current_dir);
  }
}

int64_t app_stream_size(FILE* f) {
#ifdef _WIN32
  int64_t here = _ftelli64(f);
  if (here < 0 || _fseeki64(f, 0, SEEK_END) != 0) return -1;
  int64_t n = _ftelli64(f);
  if (_fseeki64(f, here, SEEK_SET) != 0) return -1;
#else
  int64_t here = (int64_t)ftello(f);
  if (here < 0 || fseeko(f, 0, SEEK_END) != 0) return -1;
  int64_t n = (int64_t)ftello(f);
  if (fseeko(f, (off_t)here, SEEK_SET) != 0) return -1;
#endif
  return n;
}

int app_quote_path_argument(const char* path, char* out, size_t size) {
  size_t n = strlen(path);
  int quote = n > 0 && path[0] != '"' && strpbrk(path, " \t") != nullptr;
  size_t need = n + (quote ? 2 : 0) + 1;
  if (size == 0) return 0;
  out[0] = 0;
  if (need > size) return 0;
  char* p = out;
  if (quote) *p++ = '"';
  memcpy(p, path, n);
  p += n;
  if (quote) *p++ = '"';
  *p = 0;
  return 1;
}
