// color_table.h - the colour table every drawing uses.
//
// A colour is red in bits 0-7, green in 8-15, blue in 16-23 (the platform's colour reference).
// The settings fill the table from [Define] (shell/colors.h); tool activation sets the tool pen
// entry from the active tool.
#pragma once
#include <cstdint>

enum ColorIndex {
  COLOR_WORK = 0,
  COLOR_PEN1 = 1, COLOR_PEN2, COLOR_PEN3, COLOR_PEN4, COLOR_PEN5, COLOR_PEN6, COLOR_PEN7,
  COLOR_VERTICAL_CUT = 8,
  COLOR_UP_CUT = 9,
  COLOR_DOWN_CUT = 10,
  COLOR_PENKI = 11,
  COLOR_WORK2 = 12,
  COLOR_TOOL_TOP = 13,
  COLOR_TOOL_PEN = 14,  // no key: set from the active tool's pen
  COLOR_TOOL_SIDE = 15,
  COLOR_ARBOR = 16,
  COLOR_ATTACHMENT = 17,
  COLOR_TOP_PATH = 18,
  COLOR_CONTROL_PATH = 19,
  COLOR_CUT_PATH = 20,
  COLOR_CONSTRUCTION = 21,
  COLOR_PLUS = 22,
  COLOR_MINUS = 23,
  // BACKGROUND; not called COLOR_BACKGROUND, which the system headers define as a macro
  COLOR_VIEW_BACKGROUND = 24,
  COLOR_COUNT = 25
};

struct ColorTable {
  uint32_t c[COLOR_COUNT];
};

extern ColorTable g_colors;

uint32_t app_rgb(int r, int g, int b);
int app_color_red(uint32_t c);
int app_color_green(uint32_t c);
int app_color_blue(uint32_t c);
