// standins.cpp - pre-scan entries of start-up and shutdown before the interpreter exists.
#include "nc/interpreter.h"

#include <cstdint>

static uint64_t g_prescan_file_time;  // last-write time of the last pre-scanned NC file

void nc_clear_prescan_time(void) { g_prescan_file_time = 0; }
void def_free_nc_prescan(void) {}
