// machine.cpp - the machine definition file (.MTL) reader.
//
// Every line is compared from its first column, without regard to case, with the keys below in
// their order (a longer key before a key that is its prefix); the first match decides and lines
// that match no key are ignored. The file is read into a copy of g_machine, which is taken over
// only when the whole file could be read. A line whose number lies beyond the float range is
// ignored (its field keeps its value) and logged.
#include <cstdio>
#include <cstring>

#include "definitions/tokenizers.h"
#include "definitions/tools.h"
#include "shell/files.h"
#include "shell/log.h"
#include "shell/numbers.h"
#include "shell/os.h"
#include "shell/plugins.h"

MachineDef g_machine;
int g_sync_display = 1;

static struct MachineStart {
  MachineStart() { def_init_machine(&g_machine); }
} g_machine_start;

void def_init_machine(MachineDef* m) {
  memset(m, 0, sizeof *m);
  m->atc_type = ATC_DIRECT;
  m->tool_change_time = 1.0f;
  for (int i = 0; i < 3; i++) {
    m->rapid_rate[i] = 10000.0f;
    m->rapid_acceleration[i] = 0.1f;
    m->max_feedrate[i] = 10000.0f;
    m->acceleration[i] = 0.3f;
  }
}

const AttachmentDef* def_machine_attachment_in_use(const MachineDef* m) {
  int pos = m->attachment_in_use;
  if (pos < 1 || pos > m->attachment_count || pos > MACHINE_MAX_ATTACHMENTS) return nullptr;
  int number = m->attachment_list[pos - 1];
  if (number < 0 || number > MACHINE_MAX_ATTACHMENTS) return nullptr;
  return &m->attachments[number];
}

static void read_name(MachineDef* m, const char* line) {
  int pos = 4;
  def_skip_bytes(&pos, line, 1);
  def_skip_blanks_equals(&pos, line);
  m->name_length = (int)app_copy_text(m->name, sizeof m->name, line + pos);
  // The synchronisation partner learns the machine's name and may switch its panes off; it
  // gets a copy, so that whatever it writes never reaches the definition.
  const PluginSyncSlot* sync = &g_plugins.sync;
  if (sync->handle && sync->fn.get_name) {
    char name[sizeof m->name];
    memcpy(name, m->name, sizeof name);
    int32_t enabled = g_sync_display;
    sync->fn.get_name(name, &enabled);
    g_sync_display = enabled;
  }
}

static void read_atc_type(MachineDef* m, const char* line) {
  int pos = 8;
  def_skip_blanks_equals(&pos, line);
  const char* word = line + pos;
  if (def_key_matches(word, "DIRECT")) {
    m->atc_type = ATC_DIRECT;
    // "DIRECT T n, digits": the T form splits the T word into tool and offset number.
    if (strlen(word) > 7 && (word[7] == 'T' || word[7] == 't')) {
      const char* comma = strchr(word, ',');
      if (!comma) return;
      const char* p = comma;
      while (*p && !def_is_number_char((unsigned char)*p)) p++;
      int digits = def_parse_int(p, nullptr);
      if (digits < 0 || digits > 9) return;  // 10^digits must stay an integer
      m->t_code_split = 1;
      m->t_code_offset_digits = digits;
    }
  } else if (def_key_matches(word, "WAIT2")) {
    m->atc_type = ATC_WAIT2;
  } else if (def_key_matches(word, "WAIT")) {
    m->atc_type = ATC_WAIT;
  }
}

static void log_ignored(const char* line, const char* what) {
  char key[24];
  app_copy_text(key, sizeof key, line);
  char text[96];
  snprintf(text, sizeof text, "MTL: %s: %s - ignored\n", key, what);
  app_log_once(text);
}

static const char kBeyondFloat[] = "a value beyond the float range";

// The first number after the key into *field; 0 (field unchanged, logged) when no float holds it.
static int number_after(const char* line, int key_length, float* field) {
  int pos = key_length;
  double v;
  def_next_double(&pos, line, &v);
  if (!app_fits_float(v)) {
    log_ignored(line, kBeyondFloat);
    return 0;
  }
  *field = (float)v;
  return 1;
}

static void read_in_use(MachineDef* m, const char* line) {
  int pos = 3;
  def_skip_bytes(&pos, line, 1);
  def_skip_blanks_equals(&pos, line);
  def_skip_bytes(&pos, line, 10);  // the word ATTACHMENT
  m->attachment_in_use = def_parse_int(line + pos, nullptr);
}

static void read_attachment(MachineDef* m, const char* line) {
  if (m->attachment_count >= MACHINE_MAX_ATTACHMENTS) return;
  int pos = 10;
  def_skip_bytes(&pos, line, 1);
  int used = 0;
  int n = def_parse_int(line + pos, &used);
  if (n < 0 || n > MACHINE_MAX_ATTACHMENTS) return;
  m->attachment_list[m->attachment_count++] = n;
  pos += used;
  def_skip_blanks_equals(&pos, line);
  if (!def_key_matches(line + pos, "SQUARE")) return;
  pos += 6;
  AttachmentDef a = m->attachments[n];
  a.defined = 1;
  a.shape = 0;
  a.step_count = 0;
  double size, height;
  def_next_double(&pos, line, &size);
  for (int i = 0; i < ATTACHMENT_MAX_STEPS && size != 0.0; i++) {
    def_next_comma_double(&pos, line, &height);
    if (!app_fits_float(size) || !app_fits_float(height)) {
      log_ignored(line, kBeyondFloat);  // the attachment stays as it was
      return;
    }
    a.step_sizes[i] = (float)size;
    a.step_heights[i] = (float)height;
    a.step_count = i + 1;
    if (i + 1 < ATTACHMENT_MAX_STEPS) def_next_comma_double(&pos, line, &size);
  }
  m->attachments[n] = a;
}

struct AxisKey {
  const char* key;
  int field;  // 0 rapid, 1 rapid acceleration, 2 max feedrate, 3 acceleration
  int axis;   // 0..2, 3 all
};

static const AxisKey kAxisKeys[] = {
    {"RAPID(X)", 0, 0}, {"RAPID(Y)", 0, 1}, {"RAPID(Z)", 0, 2},
    {"RAPID ACCELERATION(X)", 1, 0}, {"RAPID ACCELERATION(Y)", 1, 1},
    {"RAPID ACCELERATION(Z)", 1, 2},
    {"MAXIMUM FEEDRATE(X)", 2, 0}, {"MAXIMUM FEEDRATE(Y)", 2, 1}, {"MAXIMUM FEEDRATE(Z)", 2, 2},
    {"MAXIMUM FEEDRATE", 2, 3},
    {"ACCELERATION(X)", 3, 0}, {"ACCELERATION(Y)", 3, 1}, {"ACCELERATION(Z)", 3, 2},
    {"MAXIMUM ACCELERATION(X)", 3, 0}, {"MAXIMUM ACCELERATION(Y)", 3, 1},
    {"MAXIMUM ACCELERATION(Z)", 3, 2},
};

static float* axis_field(MachineDef* m, int field) {
  switch (field) {
    case 0: return m->rapid_rate;
    case 1: return m->rapid_acceleration;
    case 2: return m->max_feedrate;
    default: return m->acceleration;
  }
}

void def_apply_machine_line(MachineDef* m, const char* line) {
  if (def_key_matches(line, "NAME")) return read_name(m, line);
  if (def_key_matches(line, "ATC TYPE")) return read_atc_type(m, line);
  if (def_key_matches(line, "TOOL CHANGE TIME")) {
    number_after(line, 16, &m->tool_change_time);
    return;
  }
  for (const AxisKey& k : kAxisKeys) {
    if (!def_key_matches(line, k.key)) continue;
    float v;
    if (!number_after(line, (int)strlen(k.key), &v)) return;
    float* f = axis_field(m, k.field);
    if (k.axis == 3)
      f[0] = f[1] = f[2] = v;
    else
      f[k.axis] = v;
    return;
  }
  if (def_key_matches(line, "INI")) return read_in_use(m, line);
  if (def_key_matches(line, "ATTACHMENT")) return read_attachment(m, line);
}

DefResult def_load_machine_from(const char* path, MachineDef* target) {
  FILE* f = app_open_file(path, "rb");
  if (!f) return DEF_FAILED;
  MachineDef m = *target;
  m.atc_type = ATC_DIRECT;
  m.t_code_split = 0;
  m.attachment_count = 0;
  m.attachment_in_use = 0;
  char line[DEF_LINE_SIZE];
  while (def_read_line(f, line, sizeof line)) def_apply_machine_line(&m, line);
  int failed = ferror(f);
  fclose(f);
  if (failed) return DEF_FAILED;
  *target = m;
  return DEF_DONE;
}

DefResult def_load_machine_file(void) {
  uint64_t t;
  if (app_os_file_write_time(g_def_files[DEF_FILE_MTL].path, &t)) g_def_files[DEF_FILE_MTL].write_time = t;
  if (def_load_machine_from(g_def_files[DEF_FILE_MTL].path, &g_machine) != DEF_DONE) {
    g_def_files[DEF_FILE_MTL].load_state = DEF_FILE_MISSING;
    return DEF_FAILED;
  }
  g_def_files[DEF_FILE_MTL].load_state = DEF_FILE_LOADED;
  memset(&g_active_tool.attachment, 0, sizeof g_active_tool.attachment);
  g_active_tool.attachment_on = 0;
  return DEF_DONE;
}
