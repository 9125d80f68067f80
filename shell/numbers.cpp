// numbers.cpp - rounding of lengths to NC units and double formatting.
#include "shell/numbers.h"

#include <cmath>
#include <cstdio>
#include <climits>

int g_nc_units_per_mm = 1000;

int app_round_to_nc_units(double length_mm) {
  double v = length_mm * (double)g_nc_units_per_mm;
  v = v > 0 ? v + 0.5 : v - 0.5;
  // Converting a double outside the int range is undefined; clamp to the range instead.
  if (!(v < (double)INT_MAX)) return v != v ? 0 : INT_MAX;
  if (!(v > (double)INT_MIN)) return INT_MIN;
  return (int)v;
}

void app_format_double(char* buf, size_t size, const char* format, double value) {
  snprintf(buf, size, format, value);
}
