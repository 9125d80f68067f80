// numbers.h - rounding of lengths to NC units and double formatting.
#pragma once
#include <cstddef>

extern int g_nc_units_per_mm;  // NC units per millimetre, set from the controller definition

// length x units per mm, rounded half away from zero.
int app_round_to_nc_units(double length_mm);
// Prints one double with a printf format into buf (size bytes).
void app_format_double(char* buf, size_t size, const char* format, double value);
