// files.cpp - the file and path helpers every subsystem uses.
#include "shell/files.h"

#include <stdlib.h>
#include <string.h>

#include "shell/log.h"
#include "shell/message_box.h"
#include "shell/message_file.h"
#include "shell/os.h"

FILE* app_open_file(const char* path, const char* mode) { return app_os_fopen(path, mode); }

static void show_write_protect(const char* path) {
  app_message_box(app_message_box_owner(), g_english_ui ? "Write protect" : "書き込み保護されています", path,
                  APP_BOX_OK);
}

FILE* app_open_append_file(const char* path, const char* folder, int show_message) {
  FILE* f = app_os_open_append(path, "a");
  if (f) return f;
  if (app_os_open_error() == APP_OS_PATH_NOT_FOUND && folder && folder[0]) {
    app_os_make_dir(folder);
    f = app_os_open_append(path, "a");
    if (f) return f;
  }
  if (show_message) show_write_protect(path);
  return nullptr;
}

// The last "\" (or "/") of a path, never the second byte of a double-byte character.
static const char* last_separator(const char* path) {
  const char* a = app_find_last_char(path, '\\');
  const char* b = app_find_last_char(path, '/');
  return a > b ? a : b;
}

// The process id and the count, hexadecimal; the computer's name and its installation's mark.
enum { SCRATCH_DIGITS = 12, COMPUTER_CHARS = 15, OWNER_CHARS = COMPUTER_CHARS + 9 };

static int ascii_lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

static int name_char(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The owner of this process's scratch names, apart from the process: the computer's name ("_"
// when the system cannot tell) and, after a "-", eight hexadecimal digits of its installation's
// identity (FNV-1a), which tell apart set-ups that share a name. certain: it names this
// computer for certain (the name taken whole, no character replaced).
struct ScratchComputer {
  char name[OWNER_CHARS + 1];
  int certain;
};

static const ScratchComputer* scratch_computer(void) {
  static ScratchComputer s_computer;
  static int s_known;
  if (s_known) return &s_computer;
  char n[64];
  s_computer.certain = app_os_computer_name(n, sizeof n) && n[0];
  if (!s_computer.certain) snprintf(n, sizeof n, "_");
  size_t k = 0;
  for (; n[k] && k < COMPUTER_CHARS; k++) {
    int ok = name_char((unsigned char)n[k]);
    s_computer.name[k] = ok ? n[k] : '_';
    if (!ok) s_computer.certain = 0;
  }
  if (n[k]) s_computer.certain = 0;
  char id[128];
  if (app_os_install_id(id, sizeof id)) {
    uint32_t h = 2166136261u;
    for (const char* p = id; *p; p++) h = (h ^ (unsigned char)ascii_lower((unsigned char)*p)) * 16777619u;
    snprintf(s_computer.name + k, sizeof s_computer.name - k, "-%08X", h);
  } else {
    s_computer.name[k] = 0;
  }
  s_known = 1;
  return &s_computer;
}

void app_scratch_owner(char* out, size_t size) {
  if (size) snprintf(out, size, "%s", scratch_computer()->name);
}

// 1 when name is "<prefix>.<this computer>.<12 hex digits>.tmp" (compared without case); the
// process id of its first 8 digits goes to id. A scratch file of another computer, or of no
// computer named, is none of this computer's.
static int scratch_name_of(const char* name, const char* prefix, unsigned* id) {
  size_t n = strlen(prefix);
  for (size_t i = 0; i < n; i++)
    if (ascii_lower((unsigned char)name[i]) != ascii_lower((unsigned char)prefix[i])) return 0;
  const char* p = name + n;
  if (*p++ != '.') return 0;
  const char* computer = scratch_computer()->name;
  size_t c = strlen(computer);
  for (size_t i = 0; i < c; i++)
    if (ascii_lower((unsigned char)p[i]) != ascii_lower((unsigned char)computer[i])) return 0;
  p += c;
  if (*p++ != '.') return 0;
  unsigned v = 0;
  for (int i = 0; i < SCRATCH_DIGITS; i++) {
    int ch = ascii_lower((unsigned char)p[i]);
    int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : -1;
    if (d < 0) return 0;
    if (i < 8) v = v * 16 + (unsigned)d;
  }
  static const char TAIL[] = ".tmp";
  for (int i = 0; i < 5; i++)
    if (ascii_lower((unsigned char)p[SCRATCH_DIGITS + i]) != TAIL[i]) return 0;
  *id = v;
  return 1;
}

struct StaleScratch {
  const char* folder;  // with its separator, or ""
  const char* prefix;  // the stem of the target's scratch names
};

static void remove_if_stale(const char* name, void* arg) {
  const StaleScratch* s = (const StaleScratch*)arg;
  unsigned id;
  // Only one of this computer can be judged: its process id names a process here. This
  // process's own may be in use (two outputs to one name); one that an earlier process of the
  // same id left goes at an output of a later process.
  if (!scratch_name_of(name, s->prefix, &id) || id == app_os_process_id() || app_os_process_alive(id)) return;
  char path[APP_PATH_SIZE * 2 + 64];
  if (snprintf(path, sizeof path, "%s%s", s->folder, name) < (int)sizeof path) app_os_remove_file(path);
}

// The characters a scratch name adds to its stem.
static size_t scratch_suffix_length(void) { return 1 + strlen(scratch_computer()->name) + 1 + SCRATCH_DIGITS + 4; }

// The folder of target (with its separator, or "") and the stem of its scratch names: the
// target's name, cut at a character boundary when the scratch file's full path would pass the
// path limit. When not one character of the name leaves room for the suffix (a long folder), the
// stem is empty and *short_room is the characters left for a short name of its own (else 0).
// 0 when nothing fits.
static int scratch_stem(const char* target, char* folder, size_t folder_size, char* stem, size_t stem_size,
                        size_t* short_room) {
  *short_room = 0;
  const char* cut = last_separator(target);
  size_t n = cut ? (size_t)(cut - target) + 1 : 0;
  const char* base = target + n;
  if (n >= folder_size || !base[0]) return 0;
  memcpy(folder, target, n);
  folder[n] = 0;
  char full[APP_PATH_SIZE * 4];
  size_t length = app_os_full_path(target, full, sizeof full) ? strlen(full) : strlen(target);
  size_t keep = strlen(base);
  size_t need = length + scratch_suffix_length();
  if (need > APP_SCRATCH_PATH_LIMIT) {
    size_t over = need - APP_SCRATCH_PATH_LIMIT;
    if (over >= keep) {
      // The full folder with its separator, then the short name: "~" and one digit at least.
      size_t folder_length = length - strlen(base);
      if (folder_length + 2 > APP_SCRATCH_PATH_LIMIT) return 0;
      *short_room = APP_SCRATCH_PATH_LIMIT - folder_length;
      stem[0] = 0;
      return 1;
    }
    keep -= over;
  }
  if (keep + 1 > stem_size) return 0;
  return app_copy_text(stem, keep + 1, base) > 0;
}

// Removes the scratch files of target left by processes of this computer that no longer run.
static void remove_stale_scratch(const char* folder, const char* stem) {
  if (!scratch_computer()->certain) return;
  StaleScratch s = {folder, stem};
  app_os_list_folder(folder, remove_if_stale, &s);
}

// The next scratch name of the stem for this process; 0 when it does not fit. With short_room
// (a folder too long for the suffix) a short name of its own in the target's folder: "~", up to
// eight hexadecimal digits of the process id and the count, and ".tmp" when there is room. It
// names no owner, so one a killed process leaves is not cleaned up by a later output.
static int next_scratch_name(const char* folder, const char* stem, size_t short_room, char* out, size_t size) {
  static unsigned s_made;
  unsigned n = s_made++;
  int len;
  if (short_room) {
    size_t digits = short_room - 1 > 8 ? 8 : short_room - 1;
    const char* tail = 1 + digits + 4 <= short_room ? ".tmp" : "";
    unsigned mark = app_os_process_id() * 2654435761u + n;  // apart per process and per name
    char hex[9];
    snprintf(hex, sizeof hex, "%08x", mark);
    len = snprintf(out, size, "%s~%s%s", folder, hex + 8 - digits, tail);
  } else {
    len = snprintf(out, size, "%s%s.%s.%08x%04x.tmp", folder, stem, scratch_computer()->name, app_os_process_id(),
                   n & 0xFFFFu);
  }
  return len >= 0 && (size_t)len < size;
}

// Why the last app_open_scratch_beside made no file (AppOutputCause).
static int s_scratch_cause;

FILE* app_open_scratch_beside(const char* target, const char* mode, char* out, size_t size) {
  char folder[APP_PATH_SIZE * 2], stem[APP_PATH_SIZE * 2];
  if (size) out[0] = 0;
  s_scratch_cause = APP_CAUSE_NAME;
  size_t short_room;
  if (!scratch_stem(target, folder, sizeof folder, stem, sizeof stem, &short_room)) return nullptr;
  if (!short_room) remove_stale_scratch(folder, stem);
  s_scratch_cause = APP_CAUSE_WRITE;
  for (int attempt = 0; attempt < 64 && next_scratch_name(folder, stem, short_room, out, size); attempt++) {
    // A name taken (a file of a process that had this id before) costs another attempt.
    FILE* f = app_os_create_new(out, mode);
    if (f) return f;
    if (!app_os_file_exists(out)) {  // not a clash: the folder cannot take the file
      int e = app_os_open_error();
      s_scratch_cause = e == APP_OS_PATH_NOT_FOUND || e == APP_OS_FILE_NOT_FOUND ? APP_CAUSE_NO_FOLDER
                        : e == APP_OS_ACCESS_DENIED || e == APP_OS_READ_ONLY    ? APP_CAUSE_READ_ONLY_FOLDER
                                                                                : APP_CAUSE_WRITE;
      break;
    }
  }
  if (size) out[0] = 0;
  return nullptr;
}

unsigned app_retry_wait_ms(int attempt) { return 10u << (attempt < 5 ? attempt - 1 : 4); }

AppReplaceResult app_replace_whole_file(const char* target, const void* data, size_t size, int rename_tries) {
  char scratch[APP_PATH_SIZE * 2 + 32];
  FILE* f = app_open_scratch_beside(target, "wb", scratch, sizeof scratch);
  if (!f) return APP_REPLACE_NO_SCRATCH;
  fclose(f);  // the name is ours now; the whole-file writer fills it
  AppReplaceResult rc = APP_REPLACE_DONE;
  if (!app_os_write_file(scratch, data, size)) {
    rc = APP_REPLACE_WRITE_FAILED;
  } else {
    for (int attempt = 1; !app_os_replace_file(scratch, target); attempt++) {
      if (app_os_replace_error() == APP_OS_ACCESS_DENIED || attempt >= rename_tries) {
        rc = APP_REPLACE_RENAME_FAILED;
        break;
      }
      app_os_sleep_ms(app_retry_wait_ms(attempt));
    }
  }
  if (rc != APP_REPLACE_DONE) app_os_remove_file(scratch);
  return rc;
}

static int s_failed_outputs;
static int s_last_cause;

FILE* app_begin_output(AppOutputFile* o, const char* target, int kind, int binary, const char* folder,
                       int show_message) {
  o->f = nullptr;
  o->kind = kind;
  o->cause = APP_CAUSE_NONE;
  o->scratch[0] = 0;
  o->program_name = 0;
  if (snprintf(o->target, sizeof o->target, "%s", target) >= (int)sizeof o->target) {
    snprintf(o->target, sizeof o->target, "%.*s", (int)sizeof o->target - 4, target);
    o->cause = s_last_cause = APP_CAUSE_NAME;
    if (show_message) show_write_protect(target);
    return nullptr;
  }
  const char* mode = binary ? "wb" : "w";
  o->f = app_open_scratch_beside(target, mode, o->scratch, sizeof o->scratch);
  if (!o->f && folder && folder[0] && !app_os_file_exists(folder) && app_os_make_dir(folder))
    o->f = app_open_scratch_beside(target, mode, o->scratch, sizeof o->scratch);
  o->cause = s_last_cause = o->f ? APP_CAUSE_NONE : s_scratch_cause;
  if (!o->f && show_message) show_write_protect(target);
  return o->f;
}

const char* app_output_cause_text(int cause) {
  int e = g_english_ui;
  switch (cause) {
    case APP_CAUSE_WRITE: return e ? "disk full?" : "ディスク容量不足？";
    case APP_CAUSE_IN_USE: return e ? "in use by another program" : "他のプログラムが使用中";
    case APP_CAUSE_READ_ONLY_FOLDER: return e ? "the folder is read-only" : "フォルダーが読み取り専用です";
    case APP_CAUSE_READ_ONLY_FILE: return e ? "the file is read-only" : "ファイルが読み取り専用です";
    case APP_CAUSE_FOLDER: return e ? "a folder is in its place" : "同じ名前のフォルダーがあります";
    case APP_CAUSE_SCRATCH_GONE:
      return e ? "its scratch file was removed by another program" : "書き込み中のファイルが他のプログラムに削除されました";
    case APP_CAUSE_NAME: return e ? "the name is too long" : "名前が長すぎます";
    case APP_CAUSE_NO_FOLDER: return e ? "the folder does not exist" : "フォルダーがありません";
    default: return "";
  }
}

int app_last_output_cause(void) { return s_last_cause; }

int app_failed_outputs(void) { return s_failed_outputs; }

// The log line of an output that was not put in place: the target, the cause, the file kept.
static void log_output_failure(const AppOutputFile* o) {
  char line[sizeof o->target + 200];
  if (o->cause == APP_CAUSE_IN_USE)
    snprintf(line, sizeof line,
             g_english_ui ? "%s is in use by another program; it is not replaced (the previous file is kept).\n"
                          : "%s は他のプログラムが使用中のため置き換えません（前のファイルを残します）。\n",
             o->target);
  else
    snprintf(line, sizeof line,
             g_english_ui ? "%s could not be written (%s); the previous file is kept.\n"
                          : "%s を書き込めませんでした（%s）。前のファイルを残します。\n",
             o->target, app_output_cause_text(o->cause ? o->cause : APP_CAUSE_WRITE));
  app_log_once(line);
  s_failed_outputs++;
}

FILE* app_begin_output_logged(AppOutputFile* o, const char* target, int kind, int binary, const char* folder,
                              int show_message) {
  FILE* f = app_begin_output(o, target, kind, binary, folder, show_message);
  if (!f) log_output_failure(o);
  return f;
}

FILE* app_open_output_file(AppOutputFile* o, int append, const char* path, const char* folder, int show_message) {
  return app_begin_output_logged(o, path, append ? APP_OUTPUT_APPEND : APP_OUTPUT_REPLACE, 0, folder, show_message);
}

FILE* app_open_program_named_output(AppOutputFile* o, int append, const char* path, const char* folder,
                                    int show_message) {
  app_os_program_names(1);
  FILE* f = app_open_output_file(o, append, path, folder, show_message);
  app_os_program_names(0);
  o->program_name = 1;
  return f;
}

// Why the last append_scratch could not open its target (AppOsError), APP_OS_OK when it could.
static int s_append_open_error;

// Adds the bytes of the closed scratch file to the end of the target in one write.
static int append_scratch(const AppOutputFile* o) {
  s_append_open_error = APP_OS_OK;
  FILE* in = app_open_file(o->scratch, "rb");
  if (!in) return 0;
  int64_t size = app_stream_size(in);
  char* bytes = size >= 0 && (uint64_t)size < ((uint64_t)1 << 30) ? (char*)malloc((size_t)size + 1) : nullptr;
  int ok = bytes && fread(bytes, 1, (size_t)size, in) == (size_t)size;
  fclose(in);
  if (ok && size > 0) {
    FILE* out = app_os_open_append(o->target, "ab");
    ok = out != nullptr;
    if (!out) s_append_open_error = app_os_open_error();
    if (out) {
      setvbuf(out, nullptr, _IONBF, 0);  // one system write of the whole output
      app_os_hold_appends(out, 1);
      ok = fwrite(bytes, 1, (size_t)size, out) == (size_t)size;
      app_os_hold_appends(out, 0);
      if (fclose(out) != 0) ok = 0;
    }
  }
  free(bytes);
  return ok;
}

// The cause of a rename of the scratch file over the target that failed (AppOutputCause).
static int replace_failure_cause(const AppOutputFile* o) {
  if (!app_os_file_exists(o->scratch)) return APP_CAUSE_SCRATCH_GONE;
  switch (app_os_replace_error()) {
    case APP_OS_IS_FOLDER: return APP_CAUSE_FOLDER;
    case APP_OS_READ_ONLY: return APP_CAUSE_READ_ONLY_FILE;
    case APP_OS_ACCESS_DENIED: return APP_CAUSE_IN_USE;
    default: return APP_CAUSE_WRITE;
  }
}

static AppOutputResult commit_output(AppOutputFile* o);

AppOutputResult app_commit_output(AppOutputFile* o) {
  if (!o->f) return APP_OUTPUT_FAILED;
  if (o->program_name) app_os_program_names(1);
  AppOutputResult rc = commit_output(o);
  app_os_program_names(0);
  return rc;
}

static AppOutputResult commit_output(AppOutputFile* o) {
  int ok = fflush(o->f) == 0 && !ferror(o->f);
  if (fclose(o->f) != 0) ok = 0;
  o->f = nullptr;
  int cause = ok ? APP_CAUSE_NONE : APP_CAUSE_WRITE;
  if (ok && o->kind == APP_OUTPUT_APPEND && !append_scratch(o)) {
    // A target whose folder is not there (a link in its place to a folder that is gone) is no
    // full disk.
    int e = s_append_open_error;
    cause = !app_os_file_exists(o->scratch)                              ? APP_CAUSE_SCRATCH_GONE
            : e == APP_OS_PATH_NOT_FOUND || e == APP_OS_FILE_NOT_FOUND ? APP_CAUSE_NO_FOLDER
                                                                       : APP_CAUSE_WRITE;
  }
  if (ok && o->kind != APP_OUTPUT_APPEND && !app_os_replace_file(o->scratch, o->target))
    cause = replace_failure_cause(o);
  AppOutputResult rc = cause == APP_CAUSE_NONE ? APP_OUTPUT_DONE
           : cause == APP_CAUSE_IN_USE || cause == APP_CAUSE_READ_ONLY_FILE || cause == APP_CAUSE_FOLDER
               ? APP_OUTPUT_IN_USE
               : APP_OUTPUT_FAILED;
  // After a rename the scratch name is gone; otherwise it goes now.
  if (rc != APP_OUTPUT_DONE || o->kind == APP_OUTPUT_APPEND) app_os_remove_file(o->scratch);
  o->scratch[0] = 0;
  o->cause = s_last_cause = cause;
  return rc;
}

AppOutputResult app_commit_output_logged(AppOutputFile* o) {
  if (!o->f) return APP_OUTPUT_FAILED;
  AppOutputResult rc = app_commit_output(o);
  if (rc != APP_OUTPUT_DONE) log_output_failure(o);
  return rc;
}

void app_discard_output(AppOutputFile* o) {
  if (!o->f) return;
  fclose(o->f);
  o->f = nullptr;
  if (o->program_name) app_os_program_names(1);
  app_os_remove_file(o->scratch);
  app_os_program_names(0);
  o->scratch[0] = 0;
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
