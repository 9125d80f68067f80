// arbor_file.cpp - holder lists (ARBOR, ARBOR2, ARBOR3) and the arbor file (ATL) reader.
//
// A holder list is read with the number pickers: the first value with def_next_float, every
// further one with def_next_comma_float, so a missing value reads as 0.
//   ARBOR   d0, l0, d1, l1, ...   a diameter of 0 ends the list (stored, not counted)
//   ARBOR2  the same pairs        a length of 0 followed by a diameter of 0 ends it
//   ARBOR3  d0, then rows a, b, c a row with a = 0 and c = 0 ends it; length a, taper flag b,
//                                 next diameter c
// At most 10 pairs or rows. A list with a value beyond the float range is not defined.
#include <cfloat>
#include <cstdio>
#include <cstring>

#include "definitions/tokenizers.h"
#include "definitions/tools.h"
#include "shell/files.h"
#include "shell/log.h"
#include "shell/numbers.h"
#include "shell/os.h"

// The values of one holder list, read as the number pickers do; a value beyond the float range
// marks the list as damaged (it is then not used).
struct HolderReader {
  const char* line;
  int* pos;
  int damaged;
};

static float checked(HolderReader* r, double v) {
  if (app_fits_float(v)) return (float)v;
  r->damaged = 1;
  return v > 0.0 ? FLT_MAX : -FLT_MAX;
}

static float first_value(HolderReader* r) {
  double v;
  def_next_double(r->pos, r->line, &v);
  return checked(r, v);
}

static float next_value(HolderReader* r) {
  double v;
  def_next_comma_double(r->pos, r->line, &v);
  return checked(r, v);
}

static void read_pairs(ArborEntry* h, HolderReader* r) {
  float d = first_value(r);
  for (int i = 0; i < ARBOR_MAX_SECTIONS; i++) {
    if (i > 0) d = next_value(r);
    h->diameters[i] = d;
    if (d == 0.0f) return;
    h->lengths[i] = next_value(r);
    h->count = i + 1;
  }
}

static void read_pairs2(ArborEntry* h, HolderReader* r) {
  float d = first_value(r);
  for (int i = 0; i < ARBOR_MAX_SECTIONS; i++) {
    h->diameters[i] = d;
    float length = next_value(r);
    h->lengths[i] = length;
    d = next_value(r);
    if (length == 0.0f && d == 0.0f) return;
    h->count = i + 1;
  }
}

static int truncate_flag(float v) {
  if (!(v > -1e9f && v < 1e9f)) return v > 0.0f ? 1 : 0;
  return (int)v;
}

static void read_triples(ArborEntry* h, HolderReader* r) {
  h->diameters[0] = first_value(r);
  for (int i = 0; i < ARBOR_MAX_SECTIONS; i++) {
    float a = next_value(r);
    float b = next_value(r);
    float c = next_value(r);
    if (a == 0.0f && c == 0.0f) return;
    h->lengths[i] = a;
    h->taper_flags[i] = truncate_flag(b);
    h->diameters[i + 1] = c;
    h->count = i + 1;
  }
}

int def_read_holder_list(ArborEntry* h, int form, const char* line, int* pos) {
  memset(h, 0, sizeof *h);
  h->form = form;
  h->defined = 1;
  HolderReader r = {line, pos, 0};
  if (form == ARBOR_PAIRS)
    read_pairs(h, &r);
  else if (form == ARBOR_PAIRS2)
    read_pairs2(h, &r);
  else
    read_triples(h, &r);
  if (r.damaged) h->defined = 0;
  return !r.damaged;
}

int def_holder_keyword(const char* text, int* form, int* skip) {
  if (def_key_matches(text, "ARBOR3")) { *form = ARBOR_TRIPLES; *skip = 7; return 1; }
  if (def_key_matches(text, "ARBOR2")) { *form = ARBOR_PAIRS2; *skip = 7; return 1; }
  if (def_key_matches(text, "ARBOR")) { *form = ARBOR_PAIRS; *skip = 6; return 1; }
  return 0;
}

// Last folder separator of a path ("\", and "/" as well), never inside a double-byte character.
static const char* last_separator(const char* path) {
  const char* a = app_find_last_char(path, '\\');
  const char* b = app_find_last_char(path, '/');
  return a > b ? a : b;
}

// A bare name is looked up beside the tool table file. 0 when the joined path does not fit.
static int resolve_beside_tool_file(char* name) {
  if (last_separator(name)) return 1;
  const char* ttl = g_def_files[DEF_FILE_TTL].path;
  const char* sep = last_separator(ttl);
  if (!sep) return 1;
  size_t dir = (size_t)(sep - ttl) + 1;
  size_t len = strlen(name);
  if (dir + len + 1 > DEF_PATH_SIZE) return 0;
  memmove(name + dir, name, len + 1);
  memcpy(name, ttl, dir);
  return 1;
}

void def_load_arbor_file(char* name, ArborEntry* holder, DefinitionFileState* state) {
  memset(holder, 0, sizeof *holder);
  if (!resolve_beside_tool_file(name)) {
    app_log_once("ATL: arbor file path too long\n");
    if (state) state->load_state = DEF_FILE_MISSING;
    return;
  }
  uint64_t t;
  if (state && app_os_file_write_time(name, &t)) state->write_time = t;
  FILE* f = app_open_file(name, "rb");
  if (!f) {
    if (state) state->load_state = DEF_FILE_MISSING;
    return;
  }
  char line[DEF_LINE_SIZE];
  int holder_ok = 1;
  while (def_read_line(f, line, sizeof line)) {
    if (line[0] == '#') continue;
    int form, skip;
    if (!def_holder_keyword(line, &form, &skip)) continue;
    int pos = 0;
    def_skip_bytes(&pos, line, skip);
    holder_ok = def_read_holder_list(holder, form, line, &pos);
    break;
  }
  int failed = ferror(f);
  fclose(f);
  if (failed || !holder_ok) {
    // Part of a holder, or one whose numbers no float holds, is no holder.
    memset(holder, 0, sizeof *holder);
    char text[DEF_PATH_SIZE + 80];
    snprintf(text, sizeof text, "ATL %s: %s; no holder\n", name,
             failed ? "the file could not be read" : "a value beyond the float range");
    app_log_once(text);
  }
  if (state) state->load_state = failed ? DEF_FILE_MISSING : DEF_FILE_LOADED;
}
