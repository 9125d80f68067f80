// shading.h - the shade step of a surface normal, the brush of a grid quad and the colours of
// the eleven shade ramps.
//
// Brush index = ramp base + shade step: bases 0 work colour, 50 second work colour
// (discoloration band), 100 + 50*(c-1) for colour code c = 1..7, 450 paint, 500 alarm red; steps
// 0 (darkest, 40 % of the colour) .. 24, 25 the colour itself .. 49 white.
#pragma once
#include <cstdint>

enum {
  VIEW_RAMP_STEPS = 50,
  VIEW_RAMP_COUNT = 11,
  VIEW_BRUSH_COUNT = VIEW_RAMP_STEPS * VIEW_RAMP_COUNT,
  VIEW_RAMP_WORK = 0,
  VIEW_RAMP_WORK2 = 50,
  VIEW_RAMP_PEN1 = 100,
  VIEW_RAMP_PAINT = 450,
  VIEW_RAMP_ALARM = 500,
  VIEW_NO_BRUSH = -1
};

// Shade step 0..49 of a unit normal with the light and view vectors of g_view.
int view_shade_index(const float normal[3]);
// The shade of (0, 0, 1), kept for the flat quads of the next full render.
void view_update_flat_shade(void);
int view_flat_shade(void);

// Brushes of the two triangles of quad (i, j)-(i+di, j+dj): triangle 1 (P00, P10, P01) and
// triangle 2 (P11, P01, P10); VIEW_NO_BRUSH for a triangle that faces away. The facings are the
// normals' components towards the viewer.
void view_cell_brush_index(int32_t i, int32_t j, int32_t di, int32_t dj, int brush[2],
                           float* facing1, float* facing2);

// Colour code of an attribute byte by the colour mode: the pen 0..7, or the cut direction 1..3
// (4..7 with bit 6).
int view_color_code(uint8_t attr);
// The code shared by at least two of three corners when it is not 0, else the only non-zero code
// when the other two are 0, else 0.
int view_majority_code(int a, int b, int c);

// Ramp colours: step i of colour c (red in bits 0-7).
uint32_t view_ramp_color(uint32_t color, int step);
// The colour of ramp r (0..10) by the colour mode.
uint32_t view_ramp_base_color(int ramp);
// The brush of a wall with the given outward normal (plain work ramp).
int view_wall_brush(float nx, float ny, float nz);
