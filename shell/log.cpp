// log.cpp - the time-stamped log file paldex.log.
#include "shell/log.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "shell/files.h"
#include "shell/os.h"

FILE* g_log_file = nullptr;
static char g_log_dir[APP_PATH_SIZE];
static int g_log_failed;

// The conditions written in this pass, by a hash of their text. A full table writes again
// rather than lose a new condition.
enum { LOGGED_CONDITIONS = 64 };
static unsigned g_logged[LOGGED_CONDITIONS];
static int g_logged_count;
static int g_passes_held;

void app_set_log_dir(const char* dir) { snprintf(g_log_dir, sizeof g_log_dir, "%s", dir); }

// The log is shared by every copy of the program that runs in its folder: it is opened for
// appending only, and its lines reach the file in appends made with the other copies' appends
// held off, so lines of copies writing at the same time never overwrite or split each other.
// Each line is appended at once; while lines are gathered (app_log_gather_lines, a run) they
// wait in s_pending and go in one append under one hold when the gathering ends, when the next
// line would not fit, or GATHER_MS after the first of them (looked at with each line and at each
// block of a run): a run that writes thousands of lines pays one hold per buffer, not one per line.
//
//   line --(not gathering)--> append now
//   line --(gathering)--> pending --(end, full, GATHER_MS, close)--> one append
static char s_log_buffer[1 << 16];
enum { GATHER_MS = 1000 };
static char s_pending[sizeof s_log_buffer];
static size_t s_pending_size;
static uint32_t s_pending_since;
static int s_gathering;

FILE* app_open_log(void) {
  char path[APP_PATH_SIZE * 2];
  app_join_path(g_log_dir, "paldex.log", path);
  if (!g_log_file) {
    g_log_file = app_open_append_file(path, g_log_dir, 0);
    if (g_log_file) setvbuf(g_log_file, s_log_buffer, _IOFBF, sizeof s_log_buffer);
  }
  if (!g_log_file) g_log_failed = 1;
  return g_log_file;
}

static int ends_line(const char* text) {
  size_t n = strlen(text);
  return n > 0 && text[n - 1] == '\n';
}

// Whole lines of bytes into the file in one append, the other copies held off.
static void append_held(FILE* f, const char* bytes, size_t size) {
  app_os_hold_appends(f, 1);
  if (fwrite(bytes, 1, size, f) != size) g_log_failed = 1;
  if (fflush(f) != 0) g_log_failed = 1;
  app_os_hold_appends(f, 0);
}

static void flush_pending(void) {
  if (s_pending_size && g_log_file) append_held(g_log_file, s_pending, s_pending_size);
  s_pending_size = 0;
}

// One line (stamp, text, its line end) appended now or gathered.
static void put_line(FILE* f, const char* stamp, const char* text) {
  size_t ns = strlen(stamp), nt = strlen(text), nl = ends_line(text) ? 0 : 1;
  size_t n = ns + nt + nl;
  if (s_gathering && s_pending_size + n > sizeof s_pending) flush_pending();
  if (!s_gathering || n > sizeof s_pending) {
    char* line = n <= sizeof s_pending ? s_pending : (char*)malloc(n);
    if (!line) {
      g_log_failed = 1;
      return;
    }
    memcpy(line, stamp, ns);
    memcpy(line + ns, text, nt);
    if (nl) line[n - 1] = '\n';
    append_held(f, line, n);
    if (line != s_pending) free(line);
    return;
  }
  if (!s_pending_size) s_pending_since = app_os_tick_ms();
  char* at = s_pending + s_pending_size;
  memcpy(at, stamp, ns);
  memcpy(at + ns, text, nt);
  if (nl) at[ns + nt] = '\n';
  s_pending_size += n;
  if (app_os_tick_ms() - s_pending_since >= GATHER_MS) flush_pending();
}

static void put_text(FILE* f, const char* text) { put_line(f, "", text); }

static void write_line(FILE* f, const char* text) {
  AppLocalTime t;
  app_os_local_time(&t);
  char stamp[64];
  snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d\x81\x46", t.year, t.month, t.day, t.hour, t.minute,
           t.second);
  put_line(f, stamp, text);
}

void app_log_gather_lines(int on) {
  if (!on) flush_pending();
  s_gathering = on ? 1 : 0;
}

void app_log_flush_due(void) {
  if (s_pending_size && app_os_tick_ms() - s_pending_since >= GATHER_MS) flush_pending();
}

void app_write_log_line(const char* text) {
  if (g_log_file) write_line(g_log_file, text);
}

void app_write_log_text(const char* text) {
  if (g_log_file) put_text(g_log_file, text);
}

void app_close_log(void) {
  if (!g_log_file) return;
  flush_pending();
  // Raw writes of other modules into the open log are caught here.
  if (ferror(g_log_file)) g_log_failed = 1;
  if (fclose(g_log_file) != 0) g_log_failed = 1;
  g_log_file = nullptr;
}

void app_log_once(const char* text) {
  if (g_log_file) {
    write_line(g_log_file, text);
    return;
  }
  if (app_open_log()) {
    write_line(g_log_file, text);
    app_close_log();
  }
}

static unsigned text_hash(const char* text) {
  unsigned h = 2166136261u;  // FNV-1a
  for (const unsigned char* p = (const unsigned char*)text; *p; p++) h = (h ^ *p) * 16777619u;
  return h;
}

void app_log_condition(const char* text) {
  unsigned h = text_hash(text);
  for (int i = 0; i < g_logged_count; i++)
    if (g_logged[i] == h) return;
  if (g_logged_count < LOGGED_CONDITIONS) g_logged[g_logged_count++] = h;
  app_log_once(text);
}

void app_log_begin_pass(void) {
  if (!g_passes_held) g_logged_count = 0;
}

void app_log_hold_passes(int on) {
  if (on && !g_passes_held) g_logged_count = 0;
  g_passes_held = on ? 1 : 0;
}

int app_log_write_failed(void) { return g_log_failed; }

void app_log_reset_write_failed(void) { g_log_failed = 0; }
