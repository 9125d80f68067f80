// controller_keys.cpp - the key table of the controller file: one line into ControllerDef.
//
// Keys begin in the first column and are compared case-insensitively over their own length, in
// the order of the table; the first key that matches decides the line. A key that is the start
// of a longer key ("UNIT", "D") comes after it. Values are read with the definition-file
// tokenisers, whose position after a number is the START of that number.
//
// Every index taken from the file (offset, F and work coordinate numbers, G7x digits, G5x
// numbers, block skip levels) is checked before it is used; an entry outside its table is
// ignored and logged, never written. Wait marker names must be plain file names, since the load
// deletes them and the runs write them. A value beyond the float range (offsets, coordinates,
// clearances, scale, angles, tolerances) is ignored and logged as well: the sums and products the
// interpreter makes of such values stay finite.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "definitions/controller.h"
#include "definitions/tokenizers.h"
#include "shell/log.h"
#include "shell/numbers.h"
#include "shell/files.h"

namespace {

struct LineCtx {
  ControllerDef* c;
  ControllerNcStart* start;
  const char* line;
  int number;
};

enum KeyId {
  KEY_NAME, KEY_REPLACE, KEY_NAME_COLOR, KEY_UNIT_SCALE, KEY_UNIT_DEG, KEY_UNIT,
  KEY_DECIMAL_POINT, KEY_PRODUCT, KEY_PRE_READ, KEY_ONLY_G40, KEY_INITIAL_PLANE,
  KEY_RETURN_LEVEL, KEY_CHECK_F0, KEY_R_TOLERANCE, KEY_CODE_CHECK, KEY_CHECK_CHAR,
  KEY_CHECK_RADIUS_OFFSET, KEY_CHECK_REVERSE_ARC, KEY_CHECK_OVER_OFFSET, KEY_SMOOTH_ANGLE,
  KEY_FEEDRATE, KEY_TOOL_OFFSET_MEMORY, KEY_G10MODE, KEY_G92MODE, KEY_G49MODE, KEY_G00MODE,
  KEY_G00PATH, KEY_BLOCK_SKIP, KEY_STOP_CHARACTER, KEY_CONCAVE_ARC_FEED, KEY_STOP_OPTION,
  KEY_WAIT_M_CODE, KEY_CYCLE_D, KEY_G73_D, KEY_G83_D, KEY_CYCLE_CLEARANCE, KEY_CYCLE_L0,
  KEY_CYCLE_K0, KEY_SCALE_EFFECT, KEY_SCALE, KEY_ROTATION_ANGLE, KEY_CHAR, KEY_AXIS_CODE,
  KEY_MEMORY, KEY_EOR, KEY_D_CODE_VALUE, KEY_H_CODE_VALUE, KEY_RUN_TYPE, KEY_RIGID_TAP,
  KEY_D, KEY_H, KEY_F
};

struct KeyEntry {
  const char* key;
  int id;
  int arg;  // axis index for the per-axis keys
};

// The order of testing.
const KeyEntry kKeys[] = {
    {"NAME(MAX20)", KEY_NAME, 0},
    {"REPLACE", KEY_REPLACE, 0},
    {"NAME COLOR", KEY_NAME_COLOR, 0},
    {"UNIT(SCALE)", KEY_UNIT_SCALE, 0},
    {"UNIT(DEG)", KEY_UNIT_DEG, 0},
    {"UNIT", KEY_UNIT, 0},
    {"DECIMAL POINT", KEY_DECIMAL_POINT, 0},
    {"PRODUCT", KEY_PRODUCT, 0},
    {"PRE READ", KEY_PRE_READ, 0},
    {"ONLY G40", KEY_ONLY_G40, 0},
    {"INITIAL PLANE", KEY_INITIAL_PLANE, 0},
    {"RETURN LEVEL", KEY_RETURN_LEVEL, 0},
    {"CHECK F0", KEY_CHECK_F0, 0},
    {"R-TOLERANCE", KEY_R_TOLERANCE, 0},
    {"CODE CHECK", KEY_CODE_CHECK, 0},
    {"CHECK CHAR", KEY_CHECK_CHAR, 0},
    {"CHECK RADIUS OFFSET", KEY_CHECK_RADIUS_OFFSET, 0},
    {"CHECK REVERSE ARC", KEY_CHECK_REVERSE_ARC, 0},
    {"CHECK OVER OFFSET", KEY_CHECK_OVER_OFFSET, 0},
    {"SMOOTH ANGLE", KEY_SMOOTH_ANGLE, 0},
    {"FEEDRATE", KEY_FEEDRATE, 0},
    {"TOOL OFFSET MEMORY", KEY_TOOL_OFFSET_MEMORY, 0},
    {"G10MODE", KEY_G10MODE, 0},
    {"G92MODE", KEY_G92MODE, 0},
    {"G49MODE", KEY_G49MODE, 0},
    {"G00MODE", KEY_G00MODE, 0},
    {"G00PATH", KEY_G00PATH, 0},
    {"OPTIONAL BLOCK SKIP", KEY_BLOCK_SKIP, 0},
    {"STOP CHARACTER", KEY_STOP_CHARACTER, 0},
    {"CONCAVE-ARC FEED", KEY_CONCAVE_ARC_FEED, 0},
    {"STOP OPTION", KEY_STOP_OPTION, 0},
    {"WAIT M-CODE", KEY_WAIT_M_CODE, 0},
    {"CYCLE(D)", KEY_CYCLE_D, 0},
    {"G73_D", KEY_G73_D, 0},
    {"G83_D", KEY_G83_D, 0},
    {"G7", KEY_CYCLE_CLEARANCE, 0},
    {"G8", KEY_CYCLE_CLEARANCE, 0},
    {"CYCLE(L0)", KEY_CYCLE_L0, 0},
    {"CYCLE(K0)", KEY_CYCLE_K0, 0},
    {"SCALE EFFECT(", KEY_SCALE_EFFECT, 0},
    {"SCALE(X)", KEY_SCALE, 0},
    {"SCALE(Y)", KEY_SCALE, 1},
    {"SCALE(Z)", KEY_SCALE, 2},
    {"ROTATION ANGLE", KEY_ROTATION_ANGLE, 0},
    {"CHAR(X)", KEY_CHAR, 0},
    {"CHAR(Y)", KEY_CHAR, 1},
    {"CHAR(Z)", KEY_CHAR, 2},
    {"X-CODE", KEY_AXIS_CODE, 0},
    {"Y-CODE", KEY_AXIS_CODE, 1},
    {"Z-CODE", KEY_AXIS_CODE, 2},
    {"MEMORY", KEY_MEMORY, 0},
    {"EOR", KEY_EOR, 0},
    {"D-CODE VALUE", KEY_D_CODE_VALUE, 0},
    {"H-CODE VALUE", KEY_H_CODE_VALUE, 0},
    {"RUN TYPE", KEY_RUN_TYPE, 0},
    {"RIGID TAP", KEY_RIGID_TAP, 0},
    {"D", KEY_D, 0},
    {"H", KEY_H, 0},
    {"F", KEY_F, 0},
};

// A word of a value and the number it stands for.
struct WordValue {
  const char* word;
  int value;
};

const char kClearance[] = " CLEARANCE";

// ---- small text helpers ----

int upper(int ch) { return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch; }
int is_digit(int ch) { return ch >= '0' && ch <= '9'; }
int is_letter(int ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

// Does text begin with word (ASCII case-insensitive, over the word's length)?
int begins_with(const char* text, const char* word) {
  for (; *word; word++, text++)
    if (upper((unsigned char)*text) != upper((unsigned char)*word)) return 0;
  return 1;
}

int key_length(const KeyEntry& k) { return (int)strlen(k.key); }

// Position of a word value: past the key (and, for some keys, one more character), then past
// blanks and "=". The skips stop at the end of the line.
int value_position(const char* line, int key_len, int extra) {
  int pos = 0;
  def_skip_bytes(&pos, line, key_len + extra);
  def_skip_blanks_equals(&pos, line);
  return pos;
}

// The value of the first listed word found at the position; 0 and *found = 0 when none.
int match_word(const char* text, const WordValue* words, int count, int* found) {
  for (int i = 0; i < count; i++) {
    if (begins_with(text, words[i].word)) {
      *found = 1;
      return words[i].value;
    }
  }
  *found = 0;
  return 0;
}

// Sets *field from the listed words; a word not in the list leaves it unchanged.
void set_from_words(const char* text, const WordValue* words, int count, int32_t* field) {
  int found = 0;
  int v = match_word(text, words, count, &found);
  if (found) *field = v;
}

// Truncates v toward zero into lo..hi; 0 when it lies outside (or is not a number).
int truncate_in_range(double v, int lo, int hi, int* out) {
  if (!(v > (double)lo - 1.0 && v < (double)hi + 1.0)) return 0;
  *out = (int)v;
  return *out >= lo && *out <= hi;
}

// Truncates v toward zero, clamped to lo..hi (NaN counts as lo).
int truncate_clamped(double v, int lo, int hi) {
  if (!(v > (double)lo)) return lo;
  if (v >= (double)hi) return hi;
  return (int)v;
}

void log_refused(const LineCtx* x, const char* what) {
  char text[200];
  snprintf(text, sizeof text, "Controller file line %d: %s - ignored\n", x->number, what);
  app_log_once(text);
}

// ---- the values of the key table ----

void read_name(const LineCtx* x, int key_len) {
  int pos = value_position(x->line, key_len, 1);
  char text[CTL_NAME_SIZE + 1];
  int n = (int)app_copy_text(text, sizeof text, x->line + pos);
  memcpy(x->c->name, text, (size_t)n);
  x->c->name_length = n;
}

// Copies len bytes into a new buffer with one spare terminator; nullptr when out of memory.
char* copy_bytes(const char* text, int len) {
  char* p = (char*)malloc((size_t)len + 1);
  if (!p) return nullptr;
  memcpy(p, text, (size_t)len);
  p[len] = 0;
  return p;
}

// REPLACE: the first quote after the key, double or single, sets the quote of the line; the
// pattern stands between the first two quotes, the replacement between the next two.
void read_replace(const LineCtx* x, int key_len) {
  ControllerDef* c = x->c;
  if (c->substitution_count >= CTL_MAX_SUBSTITUTIONS) return;
  const char* from = x->line + key_len;
  const char* dq = strchr(from, '"');
  const char* sq = strchr(from, '\'');
  if (!dq && !sq) return;
  char quote = (!sq || (dq && dq < sq)) ? '"' : '\'';
  const char* q[4];
  const char* p = from;
  for (int i = 0; i < 4; i++) {
    q[i] = strchr(p, quote);
    if (!q[i]) return;
    p = q[i] + 1;
  }
  int pattern_len = (int)(q[1] - q[0] - 1);
  int replacement_len = (int)(q[3] - q[2] - 1);
  if (pattern_len < 1) return;
  TextSubstitution* t = &c->substitutions[c->substitution_count];
  t->pattern = copy_bytes(q[0] + 1, pattern_len);
  t->replacement = copy_bytes(q[2] + 1, replacement_len);
  if (!t->pattern || !t->replacement) {
    free(t->pattern);
    free(t->replacement);
    t->pattern = t->replacement = nullptr;
    log_refused(x, "REPLACE: out of memory");
    return;
  }
  t->pattern_length = pattern_len;
  t->replacement_length = replacement_len;
  c->substitution_count++;
}

void read_name_color(const LineCtx* x, int key_len) {
  int pos = key_len;
  float v[6];
  def_next_float(&pos, x->line, &v[0]);
  for (int i = 1; i < 6; i++) def_next_comma_float(&pos, x->line, &v[i]);
  // Each channel is one byte of a colour; a larger value would spill into the next channel.
  for (int i = 0; i < 3; i++) {
    x->c->name_text_color[i] = truncate_clamped(v[i], 0, 255);
    x->c->name_back_color[i] = truncate_clamped(v[i + 3], 0, 255);
  }
}

// Position of the first number character at or after pos, -1 when there is none.
int find_number_char(const char* line, int pos) {
  for (int i = pos; line[i]; i++)
    if (def_is_number_char((unsigned char)line[i])) return i;
  return -1;
}

int begins_with_any(const char* text, const char* const* words, int count) {
  for (int i = 0; i < count; i++)
    if (begins_with(text, words[i])) return 1;
  return 0;
}

void read_scale_unit(const LineCtx* x, int key_len, int32_t* field) {
  int at = find_number_char(x->line, key_len);
  if (at < 0) return;
  static const char* const fine[] = {"1/100000", "0.00001", ".00001"};
  static const char* const normal[] = {"1/1000", "0.001", ".001"};
  const char* text = x->line + at;
  if (begins_with_any(text, fine, 3)) *field = 100000;
  else if (begins_with_any(text, normal, 3)) *field = 1000;
}

void read_length_unit(const LineCtx* x, int key_len) {
  if (x->line[key_len] == '(') return;  // "UNIT(" lines of no known key match nothing
  int at = find_number_char(x->line, key_len);
  if (at < 0) return;
  static const char* const u10000[] = {"1/10000", "0.0001", ".0001"};
  static const char* const u1000[] = {"1/1000", "0.001", ".001"};
  static const char* const u100[] = {"1/100", "0.01", ".01"};
  const char* text = x->line + at;
  ControllerDef* c = x->c;
  if (begins_with_any(text, u10000, 3)) {
    c->length_units = 10000;
    c->min_move_length = 0.00005;
  } else if (begins_with_any(text, u1000, 3)) {
    c->length_units = 1000;
    c->min_move_length = 0.0005;
  } else if (begins_with_any(text, u100, 3)) {
    c->length_units = 100;
    c->min_move_length = 0.0005;
  }
}

void read_decimal_point(const LineCtx* x, int key_len) {
  static const WordValue words[] = {
      {"NORMAL", DECIMAL_POINT_NORMAL}, {"NO", DECIMAL_POINT_NO}, {"YES", DECIMAL_POINT_YES}};
  int found = 0;
  int v = match_word(x->line + value_position(x->line, key_len, 1), words, 3, &found);
  x->c->decimal_point_mode = found ? v : DECIMAL_POINT_OTHER;
}

void read_product(const LineCtx* x, int key_len) {
  const char* text = x->line + value_position(x->line, key_len, 0);
  ControllerDef* c = x->c;
  if (begins_with(text, "OSP")) {
    c->dialect = NC_DIALECT_OSP;
    c->product_osp = 1;
    x->start->work_system = 0;
  } else if (begins_with(text, "SIEMENS")) {
    c->product_siemens = 1;
  } else if (begins_with(text, "HEIDENHAIN")) {
    c->dialect = NC_DIALECT_HEIDENHAIN;
    c->product_heidenhain = 1;
  }
}

void read_pre_read(const LineCtx* x, int key_len) {
  const char* line = x->line;
  for (int i = key_len; line[i]; i++) {
    if (!is_digit((unsigned char)line[i])) continue;
    double v = 0.0;
    app_read_decimal(line + i, app_text_end(line + i), &v);
    x->c->lookahead_blocks = truncate_clamped(v, 0, 0x7FFFFFFF);
    return;
  }
  if (begins_with(line + value_position(line, key_len, 0), "NEW")) x->c->lookahead_blocks = 10;
}

void read_initial_plane(const LineCtx* x, int key_len) {
  static const WordValue words[] = {{"XY", 17}, {"G17", 17}, {"ZX", 18},
                                    {"G18", 18}, {"YZ", 19}, {"G19", 19}};
  set_from_words(x->line + value_position(x->line, key_len, 0), words, 6, &x->c->initial_plane);
}

void read_allowed_chars(const LineCtx* x, int key_len) {
  const char* open = strchr(x->line + key_len, '"');
  if (!open) return;
  const char* close = strchr(open + 1, '"');
  if (!close) return;
  int len = (int)(close - open - 1);
  char* text = copy_bytes(open + 1, len);
  if (!text) {
    log_refused(x, "CHECK CHAR: out of memory");
    return;
  }
  free(x->c->allowed_chars);
  x->c->allowed_chars = text;
  x->c->allowed_char_count = len;
}

// CHECK RADIUS OFFSET: words joined by "+". After a word the scan goes on at the next "+", so
// words separated only by blanks count once.
void read_radius_check(const LineCtx* x, int key_len) {
  const char* line = x->line;
  ControllerDef* c = x->c;
  int pos = value_position(line, key_len, 0);
  int end = (int)strlen(line) - 1;
  while (pos < end) {
    int matched = 1;
    if (begins_with(line + pos, "STOP")) c->radius_check_stop = 1;
    else if (begins_with(line + pos, "LIST")) c->radius_check_report = 1;
    else if (begins_with(line + pos, "OPEN")) c->radius_check_report = 2;
    else if (begins_with(line + pos, "PENKI")) c->radius_check_paint = 1;
    else matched = 0;
    if (!matched) {
      pos++;
      continue;
    }
    const char* plus = strchr(line + pos, '+');
    if (!plus) break;
    pos = (int)(plus - line);
    def_skip_blanks_equals(&pos, line);
    pos++;
  }
  if (c->radius_check_stop || c->radius_check_report || c->radius_check_paint) c->radius_check = 1;
}

void read_tool_offset_memory(const LineCtx* x, int key_len) {
  char ch = x->line[value_position(x->line, key_len, 0)];
  if (ch == 'A') x->c->offset_memory_type = OFFSET_MEMORY_A;
  else if (ch == 'B') x->c->offset_memory_type = OFFSET_MEMORY_B;
  else if (ch == 'C') x->c->offset_memory_type = OFFSET_MEMORY_C;
}

// OPTIONAL BLOCK SKIP: a comma list of levels 1..9 (a level below 1 counts as 1).
void read_block_skip(const LineCtx* x, int key_len) {
  const char* line = x->line;
  ControllerDef* c = x->c;
  int pos = key_len;
  float v = 0.0f;
  def_next_float(&pos, line, &v);
  for (;;) {
    int level = truncate_clamped(v, 1, 0x7FFFFFFF);
    if (level <= 9) {
      c->block_skip[level] = 1;
    } else {
      char what[80];
      snprintf(what, sizeof what, "block skip level %d outside 1-9", level);
      log_refused(x, what);
    }
    if (!strchr(line + pos, ',')) break;
    int before = pos;
    def_next_comma_float(&pos, line, &v);
    if (pos == before) break;  // a comma with no number after it
  }
  c->block_skip_any = 0;
  for (int i = 1; i <= 9; i++)
    if (c->block_skip[i]) c->block_skip_any = 1;
}

int is_stop_separator(char ch) { return ch == ' ' || ch == '\t' || ch == ','; }

// STOP CHARACTER: after the "=", pieces separated by blanks, tabs and commas. Only a real line
// end is dropped: the last line of a file may have none, and its last character is a value.
void read_stop_strings(const LineCtx* x, int key_len) {
  const char* eq = strchr(x->line + key_len, '=');
  if (!eq) return;
  ControllerDef* c = x->c;
  const char* p = eq + 1;
  const char* end = p + strlen(p);
  if (end > p && end[-1] == '\n') end--;
  while (p < end) {
    while (p < end && is_stop_separator(*p)) p++;
    const char* piece = p;
    while (p < end && !is_stop_separator(*p)) p++;
    int len = (int)(p - piece);
    if (len == 0) break;
    if (c->stop_string_count >= CTL_MAX_STOP_STRINGS) {
      log_refused(x, "STOP CHARACTER: more than 22 stop strings");
      return;
    }
    if (len > CTL_STOP_STRING_SIZE - 1) {
      // A shortened stop string would stop at blocks the user did not name.
      log_refused(x, "STOP CHARACTER: a stop string longer than 9 characters");
      continue;
    }
    memcpy(c->stop_strings[c->stop_string_count], piece, (size_t)len);
    c->stop_strings[c->stop_string_count][len] = 0;
    c->stop_string_count++;
  }
}

// The file name item of WAIT M-CODE: replaces the marker name of the M number appended last.
void set_wait_file(const LineCtx* x, const char* name, int len) {
  ControllerDef* c = x->c;
  if (c->wait_count == 0) return;
  while (len > 0 && (name[len - 1] == ' ' || name[len - 1] == '\t')) len--;
  if (len == 0) return;
  if (len > CTL_WAIT_FILE_SIZE - 1) {
    log_refused(x, "WAIT M-CODE: marker file name longer than 14 bytes");
    return;
  }
  char text[CTL_WAIT_FILE_SIZE];
  memcpy(text, name, (size_t)len);
  text[len] = 0;
  if (!def_is_plain_file_name(text)) {
    // The load deletes these files and the runs write them: a name may not reach elsewhere.
    log_refused(x, "WAIT M-CODE: marker file name with a path, drive or \"..\"");
    return;
  }
  memcpy(c->wait_files[c->wait_count - 1], text, (size_t)len + 1);
}

void add_wait_code(const LineCtx* x, const char* number) {
  ControllerDef* c = x->c;
  if (c->wait_count >= CTL_MAX_WAIT_CODES) {
    log_refused(x, "WAIT M-CODE: more than 10 wait M-codes");
    return;
  }
  double v = 0.0;
  app_read_decimal(number, app_text_end(number), &v);
  c->wait_codes[c->wait_count] = truncate_clamped(v, -0x7FFFFFFF, 0x7FFFFFFF);
  strcpy(c->wait_files[c->wait_count], "waitfile");
  c->wait_count++;
}

// WAIT M-CODE: comma-separated items. An item whose first number character comes before its
// first letter is an M number (the rest of the item is ignored); an item led by a letter (or
// "(") is the marker file name of the M number before it.
void read_wait_codes(const LineCtx* x, int key_len) {
  const char* p = x->line + key_len;
  for (;;) {
    const char* comma = strchr(p, ',');
    const char* end = comma ? comma : p + strlen(p);
    const char* item_end = end;
    if (item_end > p && item_end[-1] == '\n') item_end--;
    const char* first_number = nullptr;
    const char* first_letter = nullptr;
    for (const char* q = p; q < item_end; q++) {
      int ch = (unsigned char)*q;
      if (!first_number && (is_digit(ch) || ch == '-' || ch == '.')) first_number = q;
      if (!first_letter && (is_letter(ch) || ch == '(')) first_letter = q;
    }
    if (first_number && (!first_letter || first_number < first_letter))
      add_wait_code(x, first_number);
    else if (first_letter)
      set_wait_file(x, first_letter, (int)(item_end - first_letter));
    if (!comma) break;
    p = comma + 1;
  }
}

// "Gnn CLEARANCE v": clearance of canned cycle nn (70..89).
void read_cycle_clearance(const LineCtx* x) {
  const char* line = x->line;
  if (!begins_with(line + 3, kClearance)) return;
  if (!is_digit((unsigned char)line[1]) || !is_digit((unsigned char)line[2])) {
    log_refused(x, "cycle clearance: no two-digit G70-G89 code");
    return;
  }
  int nn = (line[1] - '0') * 10 + (line[2] - '0');
  int pos = 3 + (int)strlen(kClearance);
  double v = 0.0;
  def_next_double(&pos, line, &v);
  if (!app_fits_float(v)) {
    log_refused(x, "cycle clearance value beyond the float range");
    return;
  }
  x->c->cycle_clearance[nn - 70] = v;
}

void read_scale_effect(const LineCtx* x, int key_len) {
  const char* line = x->line;
  char axis = line[key_len];
  const char* letters = "XYZ";
  const char* hit = axis ? strchr(letters, axis) : nullptr;
  if (!hit) return;
  const char* close = strchr(line + key_len + 1, ')');
  if (!close) return;
  int pos = (int)(close - line) + 1;
  def_skip_blanks_equals(&pos, line);
  if (begins_with(line + pos, "OFF")) x->c->scale_enable[hit - letters] = 0;
}

void read_axis_char(const LineCtx* x, int key_len, int slot) {
  char ch = x->line[value_position(x->line, key_len, 0)];
  if (ch == 0 || ch == '\n' || ch == '\r') return;  // no letter: the line names nothing
  x->c->axis_letters[slot] = ch;
  x->c->reference_letters[slot] = ch;
}

// X-CODE, Y-CODE, Z-CODE: which slot the key's letter moves. The reversal flag belongs to the
// key, not to the slot that receives the letter.
void read_axis_code(const LineCtx* x, int key_len, int key_axis) {
  ControllerDef* c = x->c;
  const char* v = x->line + value_position(x->line, key_len, 0);
  c->axis_reversed[key_axis] = 0;
  int reversed = 0;
  if (*v == '-') {
    reversed = 1;
    v++;
  }
  const char* letters = "XYZ";
  char ch = (char)upper((unsigned char)*v);
  const char* hit = ch ? strchr(letters, ch) : nullptr;
  if (!hit) return;
  int slot = (int)(hit - letters);
  c->axis_letters[slot] = "XYZ"[key_axis];
  c->centre_letters[slot] = "IJK"[key_axis];
  c->axis_reversed[key_axis] = reversed;
}

// The offset tables the D, H and F lines write.
struct TableTarget {
  const char* label;  // for the log
  float* values;
  float* wear;        // nullptr for the F table
};

// Numbered table line: n from pos (truncated), the value after n, and for D and H the wear after
// the first blank, tab or comma that follows the start of the value.
void read_table_entry(const LineCtx* x, int pos, const TableTarget& t) {
  const char* line = x->line;
  float n = 0.0f;
  def_next_float(&pos, line, &n);
  int index = 0;
  if (!truncate_in_range(n, 0, CTL_TABLE_SIZE - 1, &index)) {
    char what[80];
    snprintf(what, sizeof what, "%s number %.0f outside 0-999", t.label, (double)n);
    log_refused(x, what);
    return;
  }
  def_skip_bytes(&pos, line, index <= 99 ? 2 : 3);
  double v = 0.0;
  def_next_double(&pos, line, &v);
  double w = 0.0;
  int sep = pos + (int)strcspn(line + pos, " \t,");
  if (t.wear && line[sep]) def_next_double(&sep, line, &w);
  if (!app_fits_float(v) || !app_fits_float(w)) {
    char what[80];
    snprintf(what, sizeof what, "%s%d value beyond the float range", t.label, index);
    log_refused(x, what);
    return;
  }
  t.values[index] = (float)v;
  if (t.wear) t.wear[index] = (float)w;
}

TableTarget table_of(ControllerDef* c, char letter) {
  switch (upper((unsigned char)letter)) {
    case 'D': return {"D", c->d_offsets, c->d_wear};
    case 'H': return {"H", c->h_offsets, c->h_wear};
    default: return {"F", c->feed_table, nullptr};
  }
}

// D5=1.0 0.02 etc. without MEMORY: the number must begin directly after the letter.
void read_plain_table_line(const LineCtx* x) {
  if (!is_digit((unsigned char)x->line[1])) return;
  read_table_entry(x, 1, table_of(x->c, x->line[0]));
}

// Three numbers of a comma list; 0 (and a log line naming what) when one lies beyond the float
// range.
int read_xyz_double(const LineCtx* x, int pos, double out[3], const char* what) {
  def_next_double(&pos, x->line, &out[0]);
  def_next_comma_double(&pos, x->line, &out[1]);
  def_next_comma_double(&pos, x->line, &out[2]);
  for (int i = 0; i < 3; i++) {
    if (app_fits_float(out[i])) continue;
    char text[80];
    snprintf(text, sizeof text, "%s value beyond the float range", what);
    log_refused(x, text);
    return 0;
  }
  return 1;
}

void set_work_coord(const LineCtx* x, int entry, const double v[3]) {
  if (entry < 0 || entry >= CTL_WORK_COORD_COUNT) {
    char what[80];
    snprintf(what, sizeof what, "work coordinate system %d outside 0-200", entry);
    log_refused(x, what);
    return;
  }
  x->c->work_coords[entry] = {v[0], v[1], v[2]};
}

// WKn: n after "WK"; the coordinates follow n (two characters for n <= 99, else three).
void read_memory_wk(const LineCtx* x, int pos) {
  float n = 0.0f;
  def_next_float(&pos, x->line, &n);
  int entry = 0;
  if (!truncate_in_range(n, 0, CTL_WORK_COORD_COUNT - 1, &entry)) {
    char what[80];
    snprintf(what, sizeof what, "work coordinate number %.0f outside 0-200", (double)n);
    log_refused(x, what);
    return;
  }
  def_skip_bytes(&pos, x->line, entry <= 99 ? 2 : 3);
  double v[3];
  if (read_xyz_double(x, pos, v, "work coordinate")) set_work_coord(x, entry, v);
}

// G5n: G54 is system 1, G59 system 6 (entry n - 3). The coordinates follow n as after WKn: two
// characters on for n up to 99, three from G5100 (entry 97) on, the form the rewrite writes.
void read_memory_g5(const LineCtx* x, int pos) {
  float n = 0.0f;
  def_next_float(&pos, x->line, &n);
  int digit = 0;
  if (!truncate_in_range(n, 3, CTL_WORK_COORD_COUNT + 2, &digit)) {
    char what[80];
    snprintf(what, sizeof what, "work coordinate G5%.0f outside 0-200", (double)n);
    log_refused(x, what);
    return;
  }
  def_skip_bytes(&pos, x->line, digit <= 99 ? 2 : 3);
  double v[3];
  if (read_xyz_double(x, pos, v, "work coordinate")) set_work_coord(x, digit - 3, v);
}

void read_memory_ref_point(const LineCtx* x, int pos) {
  char ch = x->line[pos];
  int k = (ch >= '1' && ch <= '4') ? ch - '1' : 0;
  def_skip_bytes(&pos, x->line, 1);
  double v[3];
  if (!read_xyz_double(x, pos, v, "reference point")) return;
  x->c->ref_point_set[k] = 1;
  x->c->ref_points[k] = {(float)v[0], (float)v[1], (float)v[2]};
}

// MEMORY lines: the stored D, H, F, work coordinate and reference point data.
void read_memory(const LineCtx* x, int key_len) {
  const char* line = x->line;
  int pos = value_position(line, key_len, 0);
  const char* v = line + pos;
  if (begins_with(v, "D") || begins_with(v, "H") || begins_with(v, "F")) {
    read_table_entry(x, pos + 1, table_of(x->c, *v));
  } else if (begins_with(v, "EXOFS")) {
    double xyz[3];
    if (read_xyz_double(x, pos + 5, xyz, "EXOFS")) set_work_coord(x, 0, xyz);
  } else if (begins_with(v, "WK")) {
    read_memory_wk(x, pos + 2);
  } else if (begins_with(v, "G5")) {
    read_memory_g5(x, pos + 2);
  } else if (begins_with(v, "REF-PT")) {
    read_memory_ref_point(x, pos + 6);
  }
}

// EOR = c: the program's start character; nothing after the "=" means no start code.
void read_start_code(const LineCtx* x, int key_len) {
  const char* eq = strchr(x->line + key_len, '=');
  if (!eq) return;
  const char* p = eq + 1;
  while (*p == ' ' || *p == '\t') p++;
  char ch = (*p == 0 || *p == '\n' || *p == '\r') ? ' ' : *p;
  x->c->start_code[0] = ch;
  x->c->start_code[1] = 0;
}

// The first number after the key into *field; a value beyond the float range leaves the field
// as it was.
template <typename T>
int read_number(const LineCtx* x, int key_len, T* field) {
  int pos = key_len;
  double v = 0.0;
  def_next_double(&pos, x->line, &v);
  if (!app_fits_float(v)) {
    log_refused(x, "value beyond the float range");
    return 0;
  }
  *field = (T)v;
  return 1;
}

// A flag set by one word ("YES", "ON" ...).
void set_flag_on_word(const LineCtx* x, int key_len, const char* word, int32_t* flag, int value) {
  if (begins_with(x->line + value_position(x->line, key_len, 0), word)) *flag = value;
}

void set_words(const LineCtx* x, int key_len, const WordValue* words, int count, int32_t* field) {
  set_from_words(x->line + value_position(x->line, key_len, 0), words, count, field);
}

void apply_key(const LineCtx* x, const KeyEntry& k) {
  ControllerDef* c = x->c;
  int len = key_length(k);
  switch (k.id) {
    case KEY_NAME: read_name(x, len); break;
    case KEY_REPLACE: read_replace(x, len); break;
    case KEY_NAME_COLOR: read_name_color(x, len); break;
    case KEY_UNIT_SCALE: read_scale_unit(x, len, &c->scale_units); break;
    case KEY_UNIT_DEG: read_scale_unit(x, len, &c->angle_units); break;
    case KEY_UNIT: read_length_unit(x, len); break;
    case KEY_DECIMAL_POINT: read_decimal_point(x, len); break;
    case KEY_PRODUCT: read_product(x, len); break;
    case KEY_PRE_READ: read_pre_read(x, len); break;
    case KEY_ONLY_G40: {
      static const WordValue w[] = {{"OFFSET", 1}, {"RESET", 2}};
      set_words(x, len, w, 2, &c->only_g40_mode);
      break;
    }
    case KEY_INITIAL_PLANE: read_initial_plane(x, len); break;
    case KEY_RETURN_LEVEL: {
      static const WordValue w[] = {{"R", 0}, {"G99", 0}, {"INITIAL", 1}, {"G98", 1}};
      set_words(x, len, w, 4, &c->return_level_mode);
      break;
    }
    case KEY_CHECK_F0: set_flag_on_word(x, len, "YES", &c->check_zero_feed, 1); break;
    case KEY_R_TOLERANCE: read_number(x, len, &c->arc_radius_tolerance); break;
    case KEY_CODE_CHECK: set_flag_on_word(x, len, "YES", &c->code_check, 1); break;
    case KEY_CHECK_CHAR: read_allowed_chars(x, len); break;
    case KEY_CHECK_RADIUS_OFFSET: read_radius_check(x, len); break;
    case KEY_CHECK_REVERSE_ARC: set_flag_on_word(x, len, "YES", &c->check_reverse_arc, 1); break;
    case KEY_CHECK_OVER_OFFSET: set_flag_on_word(x, len, "YES", &c->check_over_offset, 1); break;
    case KEY_SMOOTH_ANGLE: read_number(x, len, &c->smooth_angle); break;
    case KEY_FEEDRATE: {
      static const WordValue w[] = {{"DIRECT", FEED_DIRECT}, {"INDIRECT", FEED_INDIRECT},
                                    {"AUTO1", FEED_AUTO1}, {"AUTO2", FEED_AUTO2}};
      set_words(x, len, w, 4, &c->feed_mode);
      break;
    }
    case KEY_TOOL_OFFSET_MEMORY: read_tool_offset_memory(x, len); break;
    case KEY_G10MODE: {
      static const WordValue w[] = {{"FANUC-A", OFFSET_MEMORY_A}, {"FANUC-B", OFFSET_MEMORY_B},
                                    {"FANUC-C", OFFSET_MEMORY_C}};
      set_words(x, len, w, 3, &c->offset_memory_type);
      break;
    }
    case KEY_G92MODE: {
      static const WordValue w[] = {{"NORMAL", 0}, {"MOVE", 1}};
      set_words(x, len, w, 2, &c->g92_mode);
      break;
    }
    case KEY_G49MODE: {
      static const WordValue w[] = {{"NORMAL", 0}, {"KEEP", 1}};
      set_words(x, len, w, 2, &c->g49_mode);
      break;
    }
    case KEY_G00MODE: {
      static const WordValue w[] = {{"LINE", RAPID_LINE}, {"ASYNC1", RAPID_ASYNC1},
                                    {"ASYNC2", RAPID_ASYNC2}, {"ASYNC", RAPID_ASYNC1},
                                    {"UNKNOWN", RAPID_UNKNOWN}};
      set_words(x, len, w, 5, &c->rapid_mode);
      break;
    }
    case KEY_G00PATH: set_flag_on_word(x, len, "LINE", &c->rapid_path_line, 1); break;
    case KEY_BLOCK_SKIP: read_block_skip(x, len); break;
    case KEY_STOP_CHARACTER: read_stop_strings(x, len); break;
    case KEY_CONCAVE_ARC_FEED: set_flag_on_word(x, len, "KEEP", &c->concave_arc_feed, 0); break;
    case KEY_STOP_OPTION: {
      static const WordValue w[] = {{"NONE", STOP_NONE}, {"NORMAL", STOP_M00},
                                    {"M01", STOP_M00_M01}, {"SINGLE", STOP_SINGLE_BLOCK},
                                    {"DEFINE", STOP_DEFINED}};
      set_words(x, len, w, 5, &c->stop_mode);
      break;
    }
    case KEY_WAIT_M_CODE: read_wait_codes(x, len); break;
    case KEY_CYCLE_D: {
      float d = 0.0f;
      if (read_number(x, len, &d)) c->g73_retract = c->g83_clearance = d;
      break;
    }
    case KEY_G73_D: read_number(x, len, &c->g73_retract); break;
    case KEY_G83_D: read_number(x, len, &c->g83_clearance); break;
    case KEY_CYCLE_CLEARANCE: read_cycle_clearance(x); break;
    case KEY_CYCLE_L0: set_flag_on_word(x, len, "IGNORE", &c->cycle_l0_ignore, 1); break;
    case KEY_CYCLE_K0: set_flag_on_word(x, len, "IGNORE", &c->cycle_k0_ignore, 1); break;
    case KEY_SCALE_EFFECT: read_scale_effect(x, len); break;
    case KEY_SCALE: read_number(x, len, &c->scale_factor[k.arg]); break;
    case KEY_ROTATION_ANGLE: read_number(x, len, &c->rotation_angle); break;
    case KEY_CHAR: read_axis_char(x, len, k.arg); break;
    case KEY_AXIS_CODE: read_axis_code(x, len, k.arg); break;
    case KEY_MEMORY: read_memory(x, len); break;
    case KEY_EOR: read_start_code(x, len); break;
    case KEY_D_CODE_VALUE: set_flag_on_word(x, len, "AUTO", &c->d_value_auto, 1); break;
    case KEY_H_CODE_VALUE: set_flag_on_word(x, len, "AUTO", &c->h_value_auto, 1); break;
    case KEY_RUN_TYPE:
      set_flag_on_word(x, len, "MEMORY", &c->subprograms_in_memory, 1);
      break;
    case KEY_RIGID_TAP: set_flag_on_word(x, len, "ON", &c->rigid_tap, 1); break;
    case KEY_D:
    case KEY_H:
    case KEY_F: read_plain_table_line(x); break;
    default: break;
  }
}

// The G7/G8 keys match only with " CLEARANCE" at the fourth character.
int key_matches(const char* line, const KeyEntry& k) {
  if (!begins_with(line, k.key)) return 0;
  if (k.id == KEY_CYCLE_CLEARANCE) return line[2] != 0 && begins_with(line + 3, kClearance);
  return 1;
}

}  // namespace

void def_apply_controller_line(ControllerDef* c, ControllerNcStart* start, const char* line,
                               int number) {
  ControllerNcStart unused = {1, 17, {0.0, 0.0, 0.0}};
  LineCtx x = {c, start ? start : &unused, line, number};
  for (const KeyEntry& k : kKeys) {
    if (!key_matches(line, k)) continue;
    apply_key(&x, k);
    if (k.id == KEY_INITIAL_PLANE) x.start->plane = c->initial_plane;
    return;
  }
}
