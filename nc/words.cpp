// words.cpp - the value readers of NC words and the small text utilities of the interpreter.
//
// A value text runs from the character after the address letter up to the first letter,
// "(" or newline. It is converted in place over that bounded span: integers saturate at the
// 32-bit range, reals are correctly rounded (as the C runtime's conversion) and clamped to
// +-NC_VALUE_LIMIT, so no text can produce an infinite coordinate. Numbers without a decimal
// point are scaled by the reader's rule unless the decimal mode is NORMAL.
#include <cfloat>
#include <charconv>
#include <climits>

#include "definitions/controller.h"
#include "definitions/tokenizers.h"
#include "nc/interpreter.h"

static const double NC_VALUE_LIMIT = 1.0e9;  // mm, degrees or factors: far beyond any machine

// In the HEIDENHAIN dialect ";" opens the rest-of-line comment, so it also ends a value: a
// comment after a word ("Z52 ; X99") is never scanned for words.
int nc_is_word_end(int ch) {
  return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '(' || ch == '\n' ||
         ch == 0 || (ch == ';' && g_controller.dialect == NC_DIALECT_HEIDENHAIN);
}

static int is_space(int ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\v' || ch == '\f'; }
static int is_digit(int ch) { return ch >= '0' && ch <= '9'; }

static int value_end(int pos, const char* text) {
  while (!nc_is_word_end((unsigned char)text[pos])) pos++;
  return pos;
}

// Standard text-to-integer over [pos, end): blanks, sign, digits; no digits give 0.
static int convert_int(const char* text, int pos, int end) {
  while (pos < end && is_space(text[pos])) pos++;
  int negative = 0;
  if (pos < end && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  long long v = 0;
  while (pos < end && is_digit(text[pos])) {
    if (v < 10000000000LL) v = v * 10 + (text[pos] - '0');
    pos++;
  }
  if (negative) v = -v;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return (int)v;
}

static const double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11,
                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Standard text-to-double over [pos, end): blanks, sign, digits, point, digits. *has_point tells
// whether a decimal point was part of the number.
static double convert_real(const char* text, int pos, int end, int* has_point) {
  *has_point = 0;
  while (pos < end && is_space(text[pos])) pos++;
  int negative = 0;
  if (pos < end && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  int first = pos;
  long long mantissa = 0;
  int digits = 0, fraction = 0;
  while (pos < end && is_digit(text[pos])) mantissa = digits++ < 18 ? mantissa * 10 + (text[pos] - '0') : mantissa, pos++;
  if (pos < end && text[pos] == '.') {
    *has_point = 1;
    pos++;
    while (pos < end && is_digit(text[pos])) {
      if (digits < 18) mantissa = mantissa * 10 + (text[pos] - '0'), fraction++;
      digits++, pos++;
    }
  }
  if (digits == 0) return 0.0;
  double value;
  if (digits <= 15 && fraction <= 22) {
    // Both operands are exact, so the quotient is the correctly rounded value.
    value = (double)mantissa / kPow10[fraction];
  } else {
    def_parse_decimal(text + first, &value);  // long texts: the exact conversion
  }
  if (value > NC_VALUE_LIMIT) value = NC_VALUE_LIMIT;
  return negative ? -value : value;
}

int nc_read_int_word(int* pos, const char* text) {
  int end = value_end(*pos, text);
  if (end == *pos) {
    // A letter directly after the address letter: the rest of the block is not scanned.
    while (text[*pos]) (*pos)++;
    return 0;
  }
  int v = convert_int(text, *pos, end);
  *pos = end;
  return v;
}

double nc_read_real(int* pos, const char* text) {
  int end = value_end(*pos, text), point;
  double v = convert_real(text, *pos, end, &point);
  *pos = end;
  return v;
}

static double units_per_mm(int units) { return units > 0 ? (double)units : 1000.0; }

double nc_read_length_value(int* pos, const char* text) {
  int end = value_end(*pos, text), point;
  double v = convert_real(text, *pos, end, &point);
  *pos = end;
  if (g_nc_modal.decimal_mode == DECIMAL_POINT_NORMAL || point) return v;
  return v / units_per_mm(g_controller.length_units);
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
  int point;
  double v = convert_real(text, *pos, value_end(*pos, text), &point);
  if (point) return v;
  return v / (divisor > 0 ? (double)divisor : 1.0);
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
  if (length == 0.0) return 0;
  double v = length * units_per_mm(g_controller.length_units);
  v += v > 0 ? 0.5 : -0.5;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return (int32_t)v;
}
