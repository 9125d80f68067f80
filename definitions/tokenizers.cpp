// tokenizers.cpp - the value pickers of the definition-file and settings readers.
#include "definitions/tokenizers.h"

#include <cassert>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

static const double kPi = 3.14159265358979323846;

int def_is_number_char(int ch) {
  return (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' || ch == '\n';
}

int def_is_sjis_lead(int ch) {
  ch &= 0xFF;
  return (ch >= 0x81 && ch <= 0x9F) || (ch >= 0xE0 && ch <= 0xFC);
}

static int is_digit(char ch) { return ch >= '0' && ch <= '9'; }

// Decimal exponent of the leading digit of digits[0..len) (point at point_index, or len when
// there is none) scaled by exp10; used only to tell overflow from underflow.
static long leading_exponent(const char* digits, int len, int point_index, long exp10) {
  int first = -1;
  for (int i = 0; i < len; i++) {
    if (is_digit(digits[i]) && digits[i] != '0') { first = i; break; }
  }
  if (first < 0) return 0;
  long e = first < point_index ? point_index - first - 1 : point_index - first;
  return e + exp10;
}

int def_parse_decimal(const char* text, double* out) {
  *out = 0.0;
  int i = 0;
  int negative = 0;
  if (text[i] == '+' || text[i] == '-') { negative = text[i] == '-'; i++; }
  int mantissa_start = i;
  int digit_count = 0;
  while (is_digit(text[i])) { i++; digit_count++; }
  int point_index = i - mantissa_start;
  if (text[i] == '.') {
    i++;
    while (is_digit(text[i])) { i++; digit_count++; }
  }
  if (digit_count == 0) return 0;
  int mantissa_end = i;
  long exp10 = 0;
  if (text[i] == 'e' || text[i] == 'E') {
    int j = i + 1;
    int exp_negative = 0;
    if (text[j] == '+' || text[j] == '-') { exp_negative = text[j] == '-'; j++; }
    if (is_digit(text[j])) {
      while (is_digit(text[j])) {
        if (exp10 < 100000) exp10 = exp10 * 10 + (text[j] - '0');
        j++;
      }
      if (exp_negative) exp10 = -exp10;
      i = j;
    }
  }
  // from_chars is locale-free and correctly rounded; it only ever sees the span checked above,
  // which holds no sign, no hexadecimal prefix and no "inf"/"nan".
  double value = 0.0;
  std::from_chars_result r =
      std::from_chars(text + mantissa_start, text + i, value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    long e = leading_exponent(text + mantissa_start, mantissa_end - mantissa_start, point_index, exp10);
    value = e > 0 ? DBL_MAX : 0.0;
  } else if (r.ec != std::errc() || r.ptr != text + i) {
    return 0;
  }
  *out = negative ? -value : value;
  return i;
}

void def_skip_blanks_equals(int* pos, const char* line) {
  assert(*pos >= 0);
  while (line[*pos] == ' ' || line[*pos] == '=') (*pos)++;
}

void def_skip_separators(int* pos, const char* line) {
  assert(*pos >= 0);
  for (;;) {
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
  def_parse_decimal(line + i, out);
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
  const char* comma = strchr(line + *pos, ',');
  if (comma != nullptr && comma < number) return;
  *pos = (int)(number - line);
  double v;
  def_parse_decimal(number, &v);
  *out = narrow_to_float(v);
}

static int find_blank_or_tab(const char* line, int from) {
  int i = from;
  while (line[i] != '\0' && line[i] != ' ' && line[i] != '\t') i++;
  return i;
}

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

void def_percent_of_tool_area(float* value, float diameter) {
  double d = diameter;
  *value = narrow_to_float((double)*value * d * d * 0.0025 * kPi);
}

void def_skip_bytes(int* pos, const char* line, int count) {
  assert(*pos >= 0);
  while (count > 0 && line[*pos] != '\0') {
    (*pos)++;
    count--;
  }
}

int def_copy_text(char* out, size_t size, const char* text) {
  assert(size > 0);
  size_t n = 0;
  while (text[n] != '\0' && text[n] != '\r' && text[n] != '\n' && n + 1 < size) {
    if (def_is_sjis_lead((unsigned char)text[n])) {
      if (text[n + 1] == '\0' || n + 2 >= size) break;
      n += 2;
      continue;
    }
    n++;
  }
  memcpy(out, text, n);
  out[n] = '\0';
  return (int)n;
}

int def_parse_int(const char* text, int* used) {
  int i = 0;
  while (text[i] == ' ' || text[i] == '\t') i++;
  int negative = 0;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    i++;
  }
  if (!is_digit(text[i])) {
    if (used) *used = 0;
    return 0;
  }
  long value = 0;
  while (is_digit(text[i])) {
    if (value < 999999999L) value = value * 10 + (text[i] - '0');
    i++;
  }
  if (value > 999999999L) value = 999999999L;
  if (used) *used = i;
  return (int)(negative ? -value : value);
}

static int ascii_upper(int ch) { return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch; }

int def_key_matches(const char* text, const char* key) {
  for (int i = 0; key[i] != '\0'; i++) {
    if (ascii_upper((unsigned char)text[i]) != ascii_upper((unsigned char)key[i])) return 0;
  }
  return 1;
}

int def_read_line(FILE* file, char* line, int size) {
  if (!fgets(line, size, file)) {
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
