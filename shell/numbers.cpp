// numbers.cpp - the bounded number readers, rounding to NC units and double formatting.
#include "shell/numbers.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

static int is_digit(char ch) { return ch >= '0' && ch <= '9'; }

// Exact powers of ten: a quotient of two exact doubles is correctly rounded.
static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
enum { EXACT_DIGITS = 15, EXACT_POWER = 22 };

// Decimal exponent of the leading non-zero digit of digits[0..len) (point at point_index, or len
// when there is none) scaled by exp10; used only to tell overflow from underflow.
static long leading_exponent(const char* digits, int len, int point_index, long exp10) {
  int first = -1;
  for (int i = 0; i < len; i++) {
    if (is_digit(digits[i]) && digits[i] != '0') {
      first = i;
      break;
    }
  }
  if (first < 0) return 0;
  long e = first < point_index ? point_index - first - 1 : point_index - first;
  return e + exp10;
}

int app_read_decimal(const char* text, const char* end, double* out) {
  *out = 0.0;
  const int n = (int)(end - text);
  int i = 0;
  int negative = 0;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const int mantissa_start = i;
  int digit_count = 0, fraction = 0;
  long long mantissa = 0;
  while (i < n && is_digit(text[i])) {
    if (digit_count < EXACT_DIGITS + 1) mantissa = mantissa * 10 + (text[i] - '0');
    i++, digit_count++;
  }
  const int point_index = i - mantissa_start;
  if (i < n && text[i] == '.') {
    i++;
    while (i < n && is_digit(text[i])) {
      if (digit_count < EXACT_DIGITS + 1) mantissa = mantissa * 10 + (text[i] - '0');
      i++, digit_count++, fraction++;
    }
  }
  if (digit_count == 0) return 0;
  const int mantissa_end = i;
  long exp10 = 0;
  int has_exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    int j = i + 1;
    int exp_negative = 0;
    if (j < n && (text[j] == '+' || text[j] == '-')) exp_negative = text[j++] == '-';
    if (j < n && is_digit(text[j])) {
      while (j < n && is_digit(text[j])) {
        if (exp10 < 100000) exp10 = exp10 * 10 + (text[j] - '0');
        j++;
      }
      if (exp_negative) exp10 = -exp10;
      has_exponent = 1;
      i = j;
    }
  }
  double value;
  if (!has_exponent && digit_count <= EXACT_DIGITS && fraction <= EXACT_POWER) {
    value = (double)mantissa / kPow10[fraction];  // the common short number, exactly rounded
  } else {
    // from_chars is locale-free and correctly rounded; it only ever sees the span checked
    // above, which holds no sign, no hexadecimal prefix and no "inf"/"nan".
    std::from_chars_result r =
        std::from_chars(text + mantissa_start, text + i, value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
      long e = leading_exponent(text + mantissa_start, mantissa_end - mantissa_start, point_index, exp10);
      value = e > 0 ? DBL_MAX : 0.0;
    } else if (r.ec != std::errc() || r.ptr != text + i) {
      return 0;
    }
  }
  *out = negative ? -value : value;
  return i;
}

static int digit_value(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'Z') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 10;
  return 99;
}

int app_read_digits(const char* text, const char* end, int base, uint64_t* value, int* overflow) {
  uint64_t v = 0;
  int over = 0;
  int i = 0;
  for (; text + i < end; i++) {
    int d = digit_value(text[i]);
    if (d >= base) break;
    if (v > (UINT64_MAX - (uint64_t)d) / (uint64_t)base) over = 1;
    v = v * (uint64_t)base + (uint64_t)d;  // unsigned: wraps modulo 2^64
  }
  *value = v;
  if (overflow) *overflow = over;
  return i;
}

int app_read_integer(const char* text, const char* end, long long min, long long max, long long* out) {
  *out = 0;
  int i = 0;
  int negative = 0;
  if (text < end && (text[0] == '+' || text[0] == '-')) negative = text[i++] == '-';
  uint64_t magnitude;
  int overflow;
  int used = app_read_digits(text + i, end, 10, &magnitude, &overflow);
  if (used == 0) return 0;
  if (overflow || magnitude > (uint64_t)LLONG_MAX) magnitude = (uint64_t)LLONG_MAX;
  long long v = negative ? -(long long)magnitude : (long long)magnitude;
  *out = v < min ? min : v > max ? max : v;
  return i + used;
}

const char* app_text_end(const char* text) { return text + strlen(text); }

int app_round_to_nc_units(double length_mm, int units_per_mm) {
  double v = length_mm * (units_per_mm > 0 ? (double)units_per_mm : 1000.0);
  v = v > 0 ? v + 0.5 : v - 0.5;
  // Converting a double outside the int range is undefined; clamp to the range instead.
  if (!(v < (double)INT_MAX)) return v != v ? 0 : INT_MAX;
  if (!(v > (double)INT_MIN)) return INT_MIN;
  return (int)v;
}

void app_format_double(char* buf, size_t size, const char* format, double value) {
  snprintf(buf, size, format, value);
}
