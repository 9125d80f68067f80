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
//
// NC units: app_round_to_nc_units takes the controller's units per mm from its caller.
#pragma once
#include <cstddef>
#include <cstdint>

int app_read_decimal(const char* text, const char* end, double* out);
int app_read_integer(const char* text, const char* end, long long min, long long max, long long* out);
int app_read_digits(const char* text, const char* end, int base, uint64_t* value, int* overflow);
const char* app_text_end(const char* text);

// length x units_per_mm (the controller's unit; 1000 when it is not positive), rounded half away
// from zero, clamped to the int range (NaN gives 0).
int app_round_to_nc_units(double length_mm, int units_per_mm);
// Prints one double with a printf format into buf (size bytes).
void app_format_double(char* buf, size_t size, const char* format, double value);
