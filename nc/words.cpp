// words.cpp - the value readers of NC words and the small text utilities of the interpreter.
//
// A value text runs from the character after the address letter up to the first letter,
// "(" or newline. It is converted in place over that bounded span: integers saturate at the
// 32-bit range, reals are correctly rounded (as the C runtime's conversion) and clamped to
// +-NC_VALUE_LIMIT, so no text can produce an infinite coordinate. Numbers without a decimal
// point are scaled by the reader's rule (lengths unless the decimal mode is NORMAL, angles and
// scale factors in every mode). The advancing readers
// hand what of a value text is no number ("[2*5.]", "#1") to the pass findings, and the length
// and divided readers a value they read in increments (pass_findings.cpp).
#include <climits>

#include "definitions/controller.h"
#include "nc/interpreter.h"
#include "shell/numbers.h"

static const double NC_VALUE_LIMIT = 1.0e9;  // mm, degrees or factors: far beyond any machine

// In the HEIDENHAIN dialect ";" opens the rest-of-line comment, so it also ends a value: a
// comment after a word ("Z52 ; X99") is never scanned for words.
int nc_is_word_end(int ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '(' || ch == '\n' ||
         ch == 0 || (ch == ';' && g_controller.dialect == NC_DIALECT_HEIDENHAIN);
}

static int is_space(int ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\v' || ch == '\f'; }

static int value_end(int pos, const char* text) {
  while (!nc_is_word_end((unsigned char)text[pos])) pos++;
  return pos;
}

static int skip_space(const char* text, int pos, int end) {
  while (pos < end && is_space(text[pos])) pos++;
  return pos;
}

// Text-to-integer over [pos, end): blanks, sign, digits, saturated to the int range; no digits
// give 0.
static int convert_int(const char* text, int pos, int end, int* number_end) {
  pos = skip_space(text, pos, end);
  long long v;
  *number_end = pos + app_read_integer(text + pos, text + end, INT_MIN, INT_MAX, &v);
  return (int)v;
}

// Text-to-double over [pos, end): blanks, then the number, which can never take the next word's
// letter as its exponent. *has_point tells whether a decimal point was part of the number;
// *number_end (may be null) is where the number ends.
static double convert_real(const char* text, int pos, int end, int* has_point, int* number_end = nullptr) {
  pos = skip_space(text, pos, end);
  double value;
  int n = app_read_decimal(text + pos, text + end, &value, has_point);
  if (number_end) *number_end = pos + n;
  if (value > NC_VALUE_LIMIT) return NC_VALUE_LIMIT;
  if (value < -NC_VALUE_LIMIT) return -NC_VALUE_LIMIT;
  return value;
}

int nc_read_int_word(int* pos, const char* text) {
  int end = value_end(*pos, text), number_end;
  if (end == *pos) {
    // A letter directly after the address letter: the rest of the block is not scanned.
    while (text[*pos]) (*pos)++;
    return 0;
  }
  int v = convert_int(text, *pos, end, &number_end);
  nc_note_unread(text, number_end, end);  // what the advancing reader passes over unread
  *pos = end;
  return v;
}

double nc_read_real(int* pos, const char* text) {
  int end = value_end(*pos, text), point, number_end;
  double v = convert_real(text, *pos, end, &point, &number_end);
  nc_note_unread(text, number_end, end);
  *pos = end;
  return v;
}

static double units_per_mm(int units) { return units > 0 ? (double)units : 1000.0; }

double nc_read_length_value(int* pos, const char* text) {
  int start = *pos, end = value_end(*pos, text), point, number_end;
  double v = convert_real(text, *pos, end, &point, &number_end);
  nc_note_unread(text, number_end, end);
  *pos = end;
  if (g_nc_modal.decimal_mode == DECIMAL_POINT_NORMAL || point) return v;
  v /= units_per_mm(g_controller.length_units);
  nc_note_increment_value(text, start - 1, end, v);
  return v;
}

double nc_read_coord_value(int* pos, const char* text) {
  int point;
  double v = convert_real(text, *pos, value_end(*pos, text), &point);
  if (g_nc_modal.decimal_mode == DECIMAL_POINT_NORMAL || point) return v;
  return v * 0.001;
}

double nc_read_value_implied(int* pos, const char* text) {
  int point;
  double v = convert_real(text, *pos, value_end(*pos, text), &point);
  return point ? v : v * 0.001;
}

double nc_read_value_divided(int* pos, const char* text, int divisor) {
  int point, end = value_end(*pos, text);
  double v = convert_real(text, *pos, end, &point);
  if (point) return v;
  if (divisor <= 1) return v;
  v /= divisor;
  nc_note_divided_value(text, *pos - 1, end, v, divisor);
  return v;
}

void nc_skip_comment(int* pos, const char* text) {
  while (text[*pos] && text[*pos] != ')') (*pos)++;
  if (text[*pos] == ')') (*pos)++;
}

const char* nc_skip_blanks_expect(const char* text, char expected) {
  const char* p = text + 1;
  while (*p == ' ' || *p == '\t') p++;
  return *p == expected ? p : nullptr;
}

int32_t nc_round_to_resolution(double length) {
  return app_round_to_nc_units(length, g_controller.length_units);
}
