// numbers.cpp - the bounded number readers, rounding to NC units and double formatting.
#include "shell/numbers.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

static int is_digit(char ch) { return ch >= '0' && ch <= '9'; }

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

double app_read_decimal_exact(const char* mantissa, const char* number_end, int point_index,
                              long exp10, int* ok) {
  // from_chars is locale-free and correctly rounded; it only ever sees the span checked by the
  // caller, which holds no sign, no hexadecimal prefix and no "inf"/"nan".
  double value = 0.0;
  *ok = 1;
  std::from_chars_result r = std::from_chars(mantissa, number_end, value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    const char* digits_end = mantissa;
    while (digits_end < number_end && *digits_end != 'e' && *digits_end != 'E') digits_end++;
    long e = leading_exponent(mantissa, (int)(digits_end - mantissa), point_index, exp10);
    return e > 0 ? DBL_MAX : 0.0;
  }
  if (r.ec != std::errc() || r.ptr != number_end) *ok = 0;
  return value;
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

const char* app_text_end(const char* text) { return text + strlen(text); }

static_assert(APP_FLOAT_LIMIT == FLT_MAX, "the typed-value limit of floats is FLT_MAX");

int app_fits_float(double v) { return v >= -FLT_MAX && v <= FLT_MAX; }

int app_read_checked_number(const char* text, const char* end, double limit, double* out) {
  while (text < end && (*text == ' ' || *text == '\t')) text++;
  double v;
  int n = app_read_decimal(text, end, &v);
  if (n == 0) return 0;
  for (const char* p = text + n; p < end; p++)
    if (*p != ' ' && *p != '\t') return 0;
  if (!(v >= -limit && v <= limit)) return 0;
  *out = v;
  return 1;
}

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
