// tokenizers.cpp - the value pickers of the definition-file and settings readers.
#include "definitions/tokenizers.h"

#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "shell/numbers.h"

// Picks numbers, quoted names and keywords out of single text lines and reads those lines from a
// file. The pickers share no state: the caller's line and byte index carry everything from one
// call to the next. The comma forms move the index to the comma and then run the plain number
// scan, while the float forms run the double forms and clamp the result. Because the index stays
// on the number just read, repeating the plain scan yields the same value until something moves
// the index on.
static const double kPi = 3.14159265358979323846;

// The newline counts so that a scan stops at the line end; "+" does not, so "+5" is read from the
// 5.
int def_is_number_char(int ch) {
  return (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' || ch == '\n';
}

void def_skip_blanks_equals(int* pos, const char* line) {
  assert(*pos >= 0);
  while (line[*pos] == ' ' || line[*pos] == '=') (*pos)++;
}

void def_skip_separators(int* pos, const char* line) {
  assert(*pos >= 0);
  for (;;) {
    // Unsigned, because 0x81 would be negative in a signed char and never match. The byte after it
    // is at worst the NUL, so the look-ahead stays inside the line.
    unsigned char ch = (unsigned char)line[*pos];
    if (ch == ' ' || ch == '\t' || ch == '=') {
      (*pos)++;
    } else if (ch == 0x81 && (unsigned char)line[*pos + 1] == 0x40) {
      *pos += 2;
    } else {
      return;
    }
  }
}

// Converting a double beyond the float range is undefined, so 1e39 becomes FLT_MAX first.
static float narrow_to_float(double v) {
  if (v > FLT_MAX) return FLT_MAX;
  if (v < -FLT_MAX) return -FLT_MAX;
  return (float)v;
}

void def_next_double(int* pos, const char* line, double* out) {
  assert(*pos >= 0);
  *out = 0.0;
  int i = *pos;
  while (line[i] != '\0' && !def_is_number_char((unsigned char)line[i])) i++;
  if (line[i] == '\0') return;
  *pos = i;
  app_read_decimal(line + i, app_text_end(line + i), out);
}

void def_next_float(int* pos, const char* line, float* out) {
  double v;
  def_next_double(pos, line, &v);
  *out = narrow_to_float(v);
}

void def_next_comma_double(int* pos, const char* line, double* out) {
  assert(*pos >= 0);
  *out = 0.0;
  const char* comma = strchr(line + *pos, ',');
  // Once a comma is found the index moves there, and it stays there if no number follows.
  if (comma == nullptr) return;
  *pos = (int)(comma - line);
  def_next_double(pos, line, out);
}

void def_next_comma_float(int* pos, const char* line, float* out) {
  double v;
  def_next_comma_double(pos, line, &v);
  *out = narrow_to_float(v);
}

void def_number_after_semicolon(int* pos, const char* line, float* out) {
  assert(*pos >= 0);
  *out = 0.0f;
  const char* semicolon = strchr(line + *pos, ';');
  if (semicolon == nullptr) return;
  const char* number = semicolon;
  while (*number != '\0' && !def_is_number_char((unsigned char)*number)) number++;
  if (*number == '\0') return;
  // "30;10,5" gives 10, but "30,40;10" gives 0, as its semicolon belongs to a later value.
  const char* comma = strchr(line + *pos, ',');
  if (comma != nullptr && comma < number) return;
  *pos = (int)(number - line);
  double v;
  app_read_decimal(number, app_text_end(number), &v);
  *out = narrow_to_float(v);
}

static int find_blank_or_tab(const char* line, int from) {
  int i = from;
  while (line[i] != '\0' && line[i] != ' ' && line[i] != '\t') i++;
  return i;
}

// *name must be NULL or a malloc'ed string on entry. The caller must step past the closing quote
// before reading another name, or that quote is taken as an opening one.
void def_read_quoted_name(int* pos, const char* line, char** name) {
  assert(*pos >= 0);
  free(*name);
  *name = nullptr;
  const char* open = strchr(line + *pos, '"');
  if (open == nullptr) {
    *pos = find_blank_or_tab(line, *pos);
    return;
  }
  int after_open = (int)(open - line) + 1;
  const char* close = strchr(line + after_open, '"');
  if (close == nullptr) {
    *pos = find_blank_or_tab(line, after_open);
    return;
  }
  size_t length = (size_t)(close - (line + after_open));
  char* copy = (char*)malloc(length + 1);
  if (copy == nullptr) {
    *pos = (int)(close - line);
    return;
  }
  memcpy(copy, line + after_open, length);
  copy[length] = '\0';
  *name = copy;
  *pos = (int)(close - line);
}

int def_has_percent_before_comma(const char* text) {
  const char* percent = strchr(text, '%');
  const char* comma = strchr(text, ',');
  return percent != nullptr && comma != nullptr && percent < comma;
}

int def_percent_of_tool_area(float* value, float diameter) {
  double d = diameter;
  // 0.0025 is 1/100 for the per cent times 1/4 from the circle area: 50 with diameter 10 gives
  // 12.5 pi, about 39.27.
  double area = (double)*value * d * d * 0.0025 * kPi;
  *value = narrow_to_float(area);
  return area >= -FLT_MAX && area <= FLT_MAX;
}

void def_skip_bytes(int* pos, const char* line, int count) {
  assert(*pos >= 0);
  while (count > 0 && line[*pos] != '\0') {
    (*pos)++;
    count--;
  }
}

int def_parse_int(const char* text, int* used) {
  int i = 0;
  while (text[i] == ' ' || text[i] == '\t') i++;
  long long v;
  int n = app_read_integer(text + i, app_text_end(text + i), -999999999LL, 999999999LL, &v);
  // The skipped blanks count as used too.
  if (used) *used = n > 0 ? i + n : 0;
  return (int)v;
}

static int ascii_upper(int ch) { return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch; }

int def_key_matches(const char* text, const char* key) {
  for (int i = 0; key[i] != '\0'; i++) {
    // A text shorter than the key fails at its NUL, so nothing beyond it is read.
    if (ascii_upper((unsigned char)text[i]) != ascii_upper((unsigned char)key[i])) return 0;
  }
  return 1;
}

int def_read_line(FILE* file, char* line, int size) {
  if (!fgets(line, size, file)) {
    // Leaves no stale text from the previous line in the buffer.
    line[0] = '\0';
    return 0;
  }
  size_t n = strlen(line);
  if (n >= 2 && line[n - 2] == '\r' && line[n - 1] == '\n') {
    line[n - 2] = '\n';
    line[n - 1] = '\0';
  } else if (n >= 1 && line[n - 1] == '\r') {
    line[n - 1] = '\0';  // a last line ending in a bare CR
  }
  return 1;
}
