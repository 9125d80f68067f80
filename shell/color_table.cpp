// color_table.cpp - the colour table every drawing uses.
#include "shell/color_table.h"

ColorTable g_colors;

// Each part must already be within 0..255, as nothing is masked here: a red of 256 would become
// green 1.
uint32_t app_rgb(int r, int g, int b) {
  return (uint32_t)r | ((uint32_t)g << 8) | ((uint32_t)b << 16);
}
int app_color_red(uint32_t c) { return (int)(c & 0xFF); }
int app_color_green(uint32_t c) { return (int)((c >> 8) & 0xFF); }
int app_color_blue(uint32_t c) { return (int)((c >> 16) & 0xFF); }
