// shading.cpp - shade steps, quad brushes and ramp colours.
//
// The shade is a diffuse part that always lights from above, base = trunc(49*0.5*n.z), plus a
// highlight c^8 with c the cosine between r = 2n - L and the view vector; the highlight lifts
// the step towards 49 (white). With the default light (straight up) and view (elevation 45) a
// flat top gets step 25, the colour itself.
#include "view/shading.h"

#include <math.h>

#include "view/view_state.h"
#include "work/work_model.h"

static int g_flat_shade = 25;

int view_shade_index(const float n[3]) {
  const ViewState* v = &g_view;
  int base = (int)(49.0f * 0.5f * n[2]);
  double r[3] = {2.0 * n[0] - v->light_vector[0], 2.0 * n[1] - v->light_vector[1],
                 2.0 * n[2] - v->light_vector[2]};
  double len = sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
  int step = base;
  if (len > 0.0) {
    double c = (r[0] * v->view_vector[0] + r[1] * v->view_vector[1] + r[2] * v->view_vector[2]) / len;
    if (c > 0.0) {
      double c2 = c * c, c4 = c2 * c2;
      step = (int)(base + (49 - base) * (c4 * c4));
    }
  }
  if (step > 49) step = 49;
  if (step < 0) step = 0;
  return step;
}

void view_update_flat_shade(void) {
  const float up[3] = {0.0f, 0.0f, 1.0f};
  g_flat_shade = view_shade_index(up);
}

int view_flat_shade(void) { return g_flat_shade; }

int view_color_code(uint8_t a) {
  if (!g_view_options.cut_direction_colors) return (a & 0x0F) >> 1;
  return (a >> 4) & 0x07;
}

int view_majority_code(int a, int b, int c) {
  if (a != 0 && (a == b || a == c)) return a;
  if (b != 0 && b == c) return b;
  if (a != 0 && b == 0 && c == 0) return a;
  if (b != 0 && a == 0 && c == 0) return b;
  if (c != 0 && a == 0 && b == 0) return c;
  return 0;
}

static int in_band(float h) {
  const DiscolorationBand* d = &g_discoloration_band;
  return h >= d->lower && h <= d->upper;
}

// Ramp offset of a triangle: alarm, paint, colour code, band, else the work ramp.
static int ramp_offset(int painted, int code, int banded) {
  if (g_view_run.alarm) return VIEW_RAMP_ALARM;
  if (painted) return VIEW_RAMP_PAINT;
  if (code != 0) return VIEW_RAMP_WORK2 + 50 * code;
  if (g_discoloration_band.on && banded) return VIEW_RAMP_WORK2;
  return VIEW_RAMP_WORK;
}

// Unit normal of a triangle whose corner heights step by ax along X (over di cells) and by ay
// along Y (over dj cells): (ax, ay*di/dj, pitch*di), the cross product of its two edges divided
// by the Y span.
static void triangle_normal(float ax, float ay, int32_t di, int32_t dj, double pitch, float n[3]) {
  double x = ax, y = ay, z = pitch * di;
  if (di != dj) y = y * di / dj;
  double len = sqrt(x * x + y * y + z * z);
  n[0] = (float)(x / len), n[1] = (float)(y / len), n[2] = (float)(z / len);
}

static float facing_of(const float n[3]) {
  const ViewState* v = &g_view;
  return (float)((n[0] * v->sin_az + n[1] * v->cos_az) * v->sin_el + n[2] * v->cos_el);
}

void view_cell_brush_index(int32_t i, int32_t j, int32_t di, int32_t dj, int brush[2],
                           float* facing1, float* facing2) {
  const WorkModel* w = &g_work;
  size_t nx = (size_t)w->nx;
  size_t k00 = (size_t)j * nx + (size_t)i, k10 = k00 + (size_t)di;
  size_t k01 = k00 + (size_t)dj * nx, k11 = k01 + (size_t)di;
  float h00 = w->heights[k00], h10 = w->heights[k10], h01 = w->heights[k01], h11 = w->heights[k11];
  uint8_t a00 = w->attrs[k00], a10 = w->attrs[k10], a01 = w->attrs[k01], a11 = w->attrs[k11];
  int c00 = view_color_code(a00), c10 = view_color_code(a10), c01 = view_color_code(a01),
      c11 = view_color_code(a11);
  int paint1 = (a00 & a10 & a01 & CELL_PAINTED) != 0;
  int paint2 = (a10 & a01 & a11 & CELL_PAINTED) != 0;
  int code1 = view_majority_code(c00, c10, c01);
  int code2 = view_majority_code(c10, c01, c11);
  if (h00 == h10 && h00 == h01 && h00 == h11) {
    int offset = ramp_offset(paint1, code1, in_band(h00));
    if (offset != VIEW_RAMP_WORK) {
      brush[0] = brush[1] = offset + g_flat_shade;
      *facing1 = *facing2 = (float)g_view.cos_el;
      return;
    }
  }
  float n1[3], n2[3];
  triangle_normal(h00 - h10, h00 - h01, di, dj, w->pitch, n1);
  triangle_normal(h01 - h11, h10 - h11, di, dj, w->pitch, n2);
  *facing1 = facing_of(n1);
  *facing2 = facing_of(n2);
  brush[0] = brush[1] = VIEW_NO_BRUSH;
  if (*facing1 > 0.0f)
    brush[0] = ramp_offset(paint1, code1, in_band(h00) && in_band(h10) && in_band(h01)) + view_shade_index(n1);
  if (*facing2 > 0.0f)
    brush[1] = ramp_offset(paint2, code2, in_band(h11) && in_band(h10) && in_band(h01)) + view_shade_index(n2);
}

uint32_t view_ramp_color(uint32_t color, int i) {
  uint32_t out = 0;
  for (int ch = 0; ch < 3; ch++) {
    int c = (int)((color >> (8 * ch)) & 0xFF);
    int v;
    if (i < 25) v = (int)(c * 0.4 + c * (i * 0.02 * 1.2));
    else v = (int)(c + (255 - c) * (i - 25) / 24.0);
    if (v > 255) v = 255;
    out |= (uint32_t)v << (8 * ch);
  }
  return out;
}

uint32_t view_ramp_base_color(int ramp) {
  const uint32_t* c = g_view_options.colors;
  int cut = g_view_options.cut_direction_colors;
  switch (ramp) {
    case 0: return c[COLOR_WORK];
    case 1: return c[COLOR_WORK2];
    case 2: return cut ? c[COLOR_UP_CUT] : c[COLOR_PEN1];
    case 3: return cut ? c[COLOR_DOWN_CUT] : c[COLOR_PEN2];
    case 4: return cut ? c[COLOR_VERTICAL_CUT] : c[COLOR_PEN3];
    case 9: return c[COLOR_PENKI];
    case 10: return 0x0000FF;  // pure red
    default: return c[COLOR_PEN1 + ramp - 2];  // pens 4..7
  }
}

int view_wall_brush(float nx, float ny, float nz) {
  const float n[3] = {nx, ny, nz};
  return VIEW_RAMP_WORK + view_shade_index(n);
}
