// profile.cpp - the portable profile reader and writer (rules in profile.h).
//
// Every call reads the whole file and scans it once; the settings file is small and read about
// 250 times at start-up, which costs a few milliseconds. Nothing is cached, so a file changed
// between two calls is always seen as it is.
#include "shell/profile.h"

#include <assert.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "shell/files.h"
#include "shell/numbers.h"
#include "shell/os.h"

namespace {

// The blanks the system's reader trims: ASCII white space and ^Z (a DOS end-of-file mark).
int is_blank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x1a; }

int lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

int same_name(const char* a, size_t alen, const char* b, size_t blen) {
  if (alen != blen) return 0;
  for (size_t i = 0; i < alen; i++)
    if (lower((unsigned char)a[i]) != lower((unsigned char)b[i])) return 0;
  return 1;
}

// A name asked for, without the blanks around it.
struct Name {
  const char* text;
  size_t len;
};

Name trimmed(const char* s) {
  while (*s && is_blank((unsigned char)*s)) s++;
  size_t n = strlen(s);
  while (n > 0 && is_blank((unsigned char)s[n - 1])) n--;
  return Name{s, n};
}

// Load result: the file's bytes, or why there are none.
enum { LOAD_FAILED = -1, LOAD_MISSING = 0, LOAD_READ = 1 };

int load_file(const char* path, std::string* text) {
  text->clear();
  FILE* f = app_open_file(path, "rb");
  if (!f) return app_os_open_error() == APP_OS_FILE_NOT_FOUND ? LOAD_MISSING : LOAD_FAILED;
  char block[4096];
  size_t n;
  while ((n = fread(block, 1, sizeof block, f)) > 0) text->append(block, n);
  int failed = ferror(f);  // a folder of that name opens, but gives no bytes
  fclose(f);
  return failed ? LOAD_FAILED : LOAD_READ;
}

// A file another process holds for a moment (another copy renaming its new text over it, a
// virus scanner) can be read or replaced a moment later: a step that fails is tried again, after
// the growing waits of app_retry_wait_ms, about two thirds of a second in all.
enum { BUSY_TRIES = 8 };

// One line of the file: [start, end) without its line break; [trim_start, trim_end) without blanks;
// next: just past its line break (CRLF, LF or CR).
struct Line {
  size_t start, end, trim_start, trim_end, next;
};

int next_line(const std::string& t, size_t at, Line* l) {
  if (at >= t.size()) return 0;
  l->start = at;
  size_t e = at;
  while (e < t.size() && t[e] != '\n' && t[e] != '\r') e++;
  l->end = e;
  if (e < t.size()) e += (t[e] == '\r' && e + 1 < t.size() && t[e + 1] == '\n') ? 2 : 1;
  l->next = e;
  size_t s = l->start, z = l->end;
  while (s < z && is_blank((unsigned char)t[s])) s++;
  while (z > s && is_blank((unsigned char)t[z - 1])) z--;
  l->trim_start = s;
  l->trim_end = z;
  return 1;
}

// Section header: "[" and a later "]" on the trimmed line; the name runs to the last "]",
// without the blanks inside the brackets.
int header_name(const std::string& t, const Line& l, size_t* ns, size_t* ne) {
  if (l.trim_start >= l.trim_end || t[l.trim_start] != '[') return 0;
  size_t close = l.trim_end - 1;
  while (close > l.trim_start && t[close] != ']') close--;
  if (close <= l.trim_start) return 0;
  size_t s = l.trim_start + 1, e = close;
  while (s < e && is_blank((unsigned char)t[s])) s++;
  while (e > s && is_blank((unsigned char)t[e - 1])) e--;
  *ns = s;
  *ne = e;
  return 1;
}

struct Find {
  int section_found;
  int key_found;
  int has_value;
  size_t line_start, line_end;    // the key's line, trimmed
  size_t name_start, name_end;    // its key name as written
  size_t value_start, value_end;  // its value, trimmed
  size_t insert_at;               // where a new key of the section goes
  int insert_needs_break;         // the section's last line has no line break
};

// Looks for key in the first section called section. Keys before the first header form a
// nameless section, which exists only when it holds at least one line.
void find_key(const std::string& t, Name section, Name key, Find* f) {
  memset(f, 0, sizeof *f);
  int implicit = 1, implicit_lines = 0;
  int open = section.len == 0;  // inside the section searched
  Line l;
  for (size_t at = 0; next_line(t, at, &l); at = l.next) {
    if (l.trim_start == l.trim_end) continue;
    size_t ns, ne;
    if (header_name(t, l, &ns, &ne)) {
      if (open && !(implicit && !implicit_lines)) return;  // only the first such section counts
      implicit = 0;
      // A header with an empty name starts a section that no name finds; only the lines
      // before the first header answer to the empty section name.
      open = ne > ns && same_name(t.data() + ns, ne - ns, section.text, section.len);
      if (open) {
        f->section_found = 1;
        f->insert_at = l.next;
        f->insert_needs_break = l.next == l.end;
      }
      continue;
    }
    if (implicit) implicit_lines = 1;
    if (!open) continue;
    f->section_found = 1;
    f->insert_at = l.next;
    f->insert_needs_break = l.next == l.end;
    size_t eq = l.trim_start;
    while (eq < l.trim_end && t[eq] != '=') eq++;
    size_t name_end = eq;
    while (name_end > l.trim_start && is_blank((unsigned char)t[name_end - 1])) name_end--;
    if (!same_name(t.data() + l.trim_start, name_end - l.trim_start, key.text, key.len)) continue;
    f->key_found = 1;
    f->line_start = l.trim_start;
    f->line_end = l.trim_end;
    f->name_start = l.trim_start;
    f->name_end = name_end;
    if (eq < l.trim_end) {
      size_t vs = eq + 1;
      while (vs < l.trim_end && is_blank((unsigned char)t[vs])) vs++;
      f->has_value = 1;
      f->value_start = vs;
      f->value_end = l.trim_end;
    }
    return;
  }
}

// The default loses its trailing spaces, but never its first character.
std::string trimmed_default(const char* def) {
  std::string d(def ? def : "");
  size_t n = d.size();
  while (n > 1 && d[n - 1] == ' ') n--;
  d.resize(n);
  return d;
}

size_t copy_cut(char* out, size_t size, const char* v, size_t n) {
  if (n > size - 1) n = size - 1;
  memcpy(out, v, n);
  out[n] = 0;
  return n;
}

// Copies value into out (size bytes), removing one pair of equal quotes around it. When the
// value only just fits, the system's copy cuts the closing quote and then one more character;
// that is kept, since both readers must answer alike.
size_t copy_entry(char* out, size_t size, const std::string& value) {
  const char* v = value.c_str();
  size_t n = value.size();
  int quoted = n >= 2 && (v[0] == '"' || v[0] == '\'') && v[n - 1] == v[0];
  if (!quoted) return copy_cut(out, size, v, n);
  v++;
  n--;  // now ends with the closing quote
  size_t got = copy_cut(out, size, v, n);
  if (size >= n && got > 0) out[--got] = 0;
  return got;
}

const char* line_break_of(const std::string& t) {
  size_t p = t.find_first_of("\r\n");
  if (p != std::string::npos && t[p] == '\n') return "\n";
  return "\r\n";
}

// Puts the new text in place of the file, whole (app_replace_whole_file): whatever fails, the
// file keeps every byte it had.
AppIniResult store_file(const char* path, const std::string& text) {
  switch (app_replace_whole_file(path, text.data(), text.size(), BUSY_TRIES)) {
    case APP_REPLACE_DONE: return APP_INI_DONE;
    case APP_REPLACE_NO_SCRATCH: return APP_INI_NO_SCRATCH;
    case APP_REPLACE_WRITE_FAILED: return APP_INI_WRITE_FAILED;
    default: return APP_INI_RENAME_FAILED;
  }
}

// The write's rules (profile.h) applied to text.
void set_key(std::string* text, const char* section, const char* key, const char* value) {
  while (*value && is_blank((unsigned char)*value)) value++;
  Name sec = trimmed(section), k = trimmed(key);
  Find f;
  find_key(*text, sec, k, &f);
  std::string br = line_break_of(*text);
  if (f.key_found) {
    if (f.has_value && text->compare(f.value_start, f.value_end - f.value_start, value) == 0) return;
    std::string line = text->substr(f.name_start, f.name_end - f.name_start) + "=" + value;
    text->replace(f.line_start, f.line_end - f.line_start, line);
  } else if (f.section_found) {
    std::string add = (f.insert_needs_break ? br : "") + std::string(k.text, k.len) + "=" + value + br;
    text->insert(f.insert_at, add);
  } else {
    if (!text->empty() && text->back() != '\n' && text->back() != '\r') *text += br;
    *text += "[" + std::string(sec.text, sec.len) + "]" + br + std::string(k.text, k.len) + "=" + value + br;
  }
}

}  // namespace

int app_ini_read_string(const char* section, const char* key, const char* default_text, char* out,
                        size_t size, const char* path) {
  if (!out || size == 0) return 0;
  out[0] = 0;
  if (!section || !key) return 0;  // section and key lists are not offered
  std::string def = trimmed_default(default_text);
  std::string text;
  int loaded = load_file(path, &text);
  if (loaded == LOAD_FAILED) return (int)copy_cut(out, size, def.c_str(), def.size());
  Find f;
  find_key(text, trimmed(section), trimmed(key), &f);
  if (f.key_found && f.has_value)
    return (int)copy_entry(out, size, text.substr(f.value_start, f.value_end - f.value_start));
  return (int)copy_entry(out, size, def);
}

int app_ini_text_to_int(const char* text) {
  const unsigned char* p = (const unsigned char*)text;
  while (*p && *p <= ' ') p++;
  int minus = 0;
  if (*p == '+') {
    p++;
  } else if (*p == '-') {
    minus = 1;
    p++;
  }
  int base = 10;
  if (p[0] == '0' && (p[1] == 'b' || p[1] == 'o' || p[1] == 'x')) {
    base = p[1] == 'b' ? 2 : p[1] == 'o' ? 8 : 16;
    p += 2;
  }
  uint64_t digits;
  const char* start = (const char*)p;
  app_read_digits(start, app_text_end(start), base, &digits, nullptr);
  uint32_t total = (uint32_t)digits;  // wraps like the system's conversion
  if (minus) total = 0u - total;
  return (int)total;
}

int app_ini_read_int(const char* section, const char* key, int default_value, const char* path) {
  char buf[PROFILE_INT_BUFFER];
  if (app_ini_read_string(section, key, "", buf, sizeof buf, path) == 0) return default_value;
  return app_ini_text_to_int(buf);
}

int app_ini_edit_load(AppIniEdit* e, const char* path) {
  int loaded = load_file(path, &e->text);
  // A missing folder is no file in use.
  for (int attempt = 1; loaded == LOAD_FAILED && app_os_open_error() != APP_OS_PATH_NOT_FOUND && attempt < BUSY_TRIES;
       attempt++) {
    app_os_sleep_ms(app_retry_wait_ms(attempt));
    loaded = load_file(path, &e->text);
  }
  e->read_failed = loaded == LOAD_FAILED;
  e->loaded = e->text;
  return !e->read_failed;
}

void app_ini_edit_set(AppIniEdit* e, const char* section, const char* key, const char* value) {
  if (!section || !key || !value) return;  // deleting keys or sections is not offered
  set_key(&e->text, section, key, value);
}

AppIniResult app_ini_edit_store(const AppIniEdit* e, const char* path) {
  if (e->read_failed) return APP_INI_READ_FAILED;
  if (e->text == e->loaded) return APP_INI_DONE;
  return store_file(path, e->text);
}

int app_ini_write_string(const char* section, const char* key, const char* value, const char* path) {
  if (!section || !key || !value) return 0;
  AppIniEdit e;
  app_ini_edit_load(&e, path);
  app_ini_edit_set(&e, section, key, value);
  return app_ini_edit_store(&e, path) == APP_INI_DONE;
}

namespace {
// The group of writes being collected (app_profile_begin_group), or none.
struct ProfileGroup {
  int open;
  std::string path;
  AppIniEdit edit;
};
ProfileGroup g_group;
}  // namespace

void app_profile_begin_group(const char* path) {
  assert(!g_group.open);
  g_group.open = 1;
  g_group.path = path;
  app_ini_edit_load(&g_group.edit, path);
}

AppIniResult app_profile_end_group(void) {
  assert(g_group.open);
  AppIniResult rc = app_ini_edit_store(&g_group.edit, g_group.path.c_str());
  g_group = ProfileGroup();
  return rc;
}

int app_profile_write_string(const char* section, const char* key, const char* value, const char* path) {
  if (!g_group.open || g_group.path != path) return app_ini_write_string(section, key, value, path);
  if (!section || !key || !value || g_group.edit.read_failed) return 0;
  app_ini_edit_set(&g_group.edit, section, key, value);
  return 1;
}
