// numbers.h - the one number reader of every text the program reads, rounding of lengths to NC
// units, and double formatting.
//
// Reading. Each reader converts the number at the start of the text [text, end) and never looks
// at a byte at or past end, so that a value inside a longer text (an NC word before the next
// address letter, a settings value, a definition-file line) stops where its caller says. None
// skips blanks; each returns the count of bytes that form the number, 0 when the text does not
// begin one (the value is then 0). Conversion is decimal only and does not depend on the locale:
// no hexadecimal, "inf" or "nan", and "." is always the decimal point.
//
//   app_read_decimal   optional sign, digits with an optional point and fraction (at least one
//                      digit), an optional exponent ("e"/"E", optional sign, digits). Correctly
//                      rounded. A magnitude beyond the double range gives the largest finite
//                      double of that sign, one below it 0: the result is always finite.
//   app_read_integer   optional sign and decimal digits, saturated to [min, max].
//   app_read_digits    the digits of one base (2..36, letters either case) without a sign: the
//                      value modulo 2^64 and whether it was larger (the profile reader's integers
//                      wrap around as the system's do).
//   app_text_end       the end of a NUL-terminated text, for readers of whole lines.
//   app_fits_float     whether a value read as a double can be stored in a float (finite and
//                      within the float range): readers refuse what does not fit rather than
//                      narrowing it to an infinity.
//   app_read_checked_number   a whole typed value (a command-line value, a dialog field): blanks
//                      around one decimal number and nothing else, finite and within a limit.
//
// NC units: app_round_to_nc_units takes the controller's units per mm from its caller.
#pragma once
#include <cstddef>
#include <cstdint>

// has_point (may be null) receives whether a decimal point was part of the number.
inline int app_read_decimal(const char* text, const char* end, double* out, int* has_point = nullptr);
inline int app_read_integer(const char* text, const char* end, long long min, long long max, long long* out);
int app_read_digits(const char* text, const char* end, int base, uint64_t* value, int* overflow);
const char* app_text_end(const char* text);
int app_fits_float(double v);

// The limits of typed values: heights, offsets and Z values are stored as floats; lengths and
// coordinates (moves, work coordinates, blocks) stay within +-1e9 mm, as the settings' block
// sizes do.
#define APP_FLOAT_LIMIT 3.40282346638528859812e+38
#define APP_LENGTH_LIMIT 1e9
// 1 and *out when [text, end) holds one decimal number (blanks before and after it allowed) whose
// magnitude is at most limit; 0 and *out untouched for an empty text, letters, "nan", "inf",
// characters after the number or a value beyond limit (a magnitude beyond the double range reads
// as the largest double and so lies beyond every limit). "-0" is the number 0.
int app_read_checked_number(const char* text, const char* end, double limit, double* out);

// length x units_per_mm (the controller's unit; 1000 when it is not positive), rounded half away
// from zero, clamped to the int range (NaN gives 0).
int app_round_to_nc_units(double length_mm, int units_per_mm);
// Prints one double with a printf format into buf (size bytes).
void app_format_double(char* buf, size_t size, const char* format, double value);

// ---- the readers' common path, inline: the NC interpreter reads every word through them ----

// The exact conversion of a number whose digits or exponent the short path cannot take:
// [mantissa, number_end) holds digits, point and exponent without a sign.
double app_read_decimal_exact(const char* mantissa, const char* number_end, int point_index,
                              long exp10, int* ok);

inline int app_is_decimal_digit(char ch) { return ch >= '0' && ch <= '9'; }

inline int app_read_decimal(const char* text, const char* end, double* out, int* has_point) {
  // A mantissa of at most 15 digits and a power of ten of at most 22 are exact doubles, so
  // their quotient is the correctly rounded value.
  static const double pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  *out = 0.0;
  if (has_point) *has_point = 0;
  const char* p = text;
  int negative = 0;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* mantissa = p;
  long long m = 0;
  int digits = 0, fraction = 0;
  while (p < end && app_is_decimal_digit(*p)) {
    if (digits < 16) m = m * 10 + (*p - '0');
    p++, digits++;
  }
  const int point_index = (int)(p - mantissa);
  int point = 0;
  if (p < end && *p == '.') {
    point = 1;
    for (p++; p < end && app_is_decimal_digit(*p); p++, digits++, fraction++)
      if (digits < 16) m = m * 10 + (*p - '0');
  }
  if (digits == 0) return 0;
  long exp10 = 0;
  int has_exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    int exp_negative = 0;
    if (q < end && (*q == '+' || *q == '-')) exp_negative = *q++ == '-';
    if (q < end && app_is_decimal_digit(*q)) {
      for (; q < end && app_is_decimal_digit(*q); q++)
        if (exp10 < 100000) exp10 = exp10 * 10 + (*q - '0');
      if (exp_negative) exp10 = -exp10;
      has_exponent = 1;
      p = q;
    }
  }
  double value;
  if (!has_exponent && digits <= 15 && fraction <= 22) {
    value = (double)m / pow10[fraction];
  } else {
    int ok;
    value = app_read_decimal_exact(mantissa, p, point_index, exp10, &ok);
    if (!ok) return 0;
  }
  *out = negative ? -value : value;
  if (has_point) *has_point = point;
  return (int)(p - text);
}

inline int app_read_integer(const char* text, const char* end, long long min, long long max, long long* out) {
  const long long limit = (INT64_MAX - 9) / 10;  // one more digit still fits
  *out = 0;
  const char* p = text;
  int negative = 0;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* digits = p;
  long long v = 0;
  int over = 0;
  for (; p < end && app_is_decimal_digit(*p); p++) {
    if (v > limit) over = 1;
    else v = v * 10 + (*p - '0');
  }
  if (p == digits) return 0;
  if (over) v = INT64_MAX;
  if (negative) v = -v;
  *out = v < min ? min : v > max ? max : v;
  return (int)(p - text);
}
