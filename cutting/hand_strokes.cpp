// hand_strokes.cpp - welding, grinder and paper footprints on the grid.
//
// Welding raises the cells inside the disc of the tool's width; grinder and paper change the
// square of half side trunc(width / 2 / pitch) cells. The grinder's first point sets a level
// (the new height of its first cell); later points of the same stroke only bring cells that
// stand above the level and would reach it down to the level, so a stroke grinds a flat.
#include "cutting/hand_strokes.h"

#include <math.h>

#include "cutting/cut.h"
#include "cutting/view_link.h"
#include "work/work_model.h"

HandStrokeState g_hand_stroke = {HAND_NO_LEVEL};

void cut_hand_reset_level(void) { g_hand_stroke.grinder_level = HAND_NO_LEVEL; }

uint8_t cut_hand_pen_code(int pen) {
  if (pen < 0 || pen > 8) pen = 0;
  return WORK_PEN_BITS[pen];
}

static int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// One footprint cell changed: its height, its pen alone, no line.
static void set_cell(size_t k, float h, uint8_t code, HandApplyResult* r) {
  WorkModel* w = &g_work;
  cut_forget_last_step();
  w->heights[k] = h;
  w->attrs[k] = code;
  if (w->line_numbers) w->line_numbers[k] = 0;
  if (r->changed == 0 || h > r->highest) r->highest = h;
  r->changed++;
}

static void reset_changed_rect(void) {
  const WorkModel* w = &g_work;
  g_cut_result.max_x = g_cut_result.max_y = CUT_RECT_EMPTY_MAX;
  g_cut_result.min_x = g_cut_result.min_y = CUT_RECT_EMPTY_MIN;
  g_cut_kernel_step.pitch = w->pitch;
  g_cut_target.last_ix = w->nx - 1;
  g_cut_target.last_iy = w->ny - 1;
}

void cut_hand_paint(int paint, int32_t r, int32_t i, int32_t j) {
  WorkModel* w = &g_work;
  if (w->state == WORK_NONE || !w->attrs || i < 0 || j < 0 || i >= w->nx || j >= w->ny) return;
  reset_changed_rect();
  int32_t i0 = clampi(i - r, 0, w->nx - 1), i1 = clampi(i + r, 0, w->nx - 1);
  int32_t j0 = clampi(j - r, 0, w->ny - 1), j1 = clampi(j + r, 0, w->ny - 1);
  for (int32_t b = j0; b <= j1; b++)
    for (int32_t a = i0; a <= i1; a++) {
      size_t k = (size_t)b * w->nx + a;
      if (paint) w->attrs[k] |= CELL_PAINTED;
      else w->attrs[k] &= (CellAttr)~CELL_PAINTED;
      // The picture of the cell's quads changes: grow the rectangle by its node.
      cut_reproject_node(a, b, (int64_t)k, w->heights[k]);
    }
  if (paint) {
    w->paint_state = PAINT_MIXED;
    w->state = WORK_MODIFIED;
  }
}

HandApplyResult cut_hand_apply(int kind, float amount, float width, int32_t i, int32_t j, int pen) {
  HandApplyResult r = {0, 0.0f, 0.0f, 0};
  WorkModel* w = &g_work;
  if (w->state == WORK_NONE || !w->heights || amount == 0.0f) return r;
  if (i < 0 || j < 0 || i >= w->nx || j >= w->ny) return r;
  float* h = w->heights;
  size_t centre = (size_t)j * w->nx + i;
  float level = g_hand_stroke.grinder_level;
  int levelled = kind == HAND_GRIND && level != HAND_NO_LEVEL;
  if (levelled && !(h[centre] > level && h[centre] + amount <= level)) return r;
  r.applied = 1;
  r.point_z = levelled ? level : h[centre];
  w->state = WORK_MODIFIED;
  reset_changed_rect();
  uint8_t code = cut_hand_pen_code(pen);
  int32_t hw = (int32_t)(width * 0.5f / w->pitch);
  double r2 = (double)width * width / 4.0;
  int32_t i0 = clampi(i - hw, 0, w->nx - 1), i1 = clampi(i + hw, 0, w->nx - 1);
  int32_t j0 = clampi(j - hw, 0, w->ny - 1), j1 = clampi(j + hw, 0, w->ny - 1);
  for (int32_t b = j0; b <= j1; b++) {
    for (int32_t a = i0; a <= i1; a++) {
      size_t k = (size_t)b * w->nx + a;
      if (kind == HAND_WELD) {
        double dx = (a - i) * w->pitch, dy = (b - j) * w->pitch;
        if (dx * dx + dy * dy > r2) continue;
      }
      if (kind == HAND_GRIND && g_hand_stroke.grinder_level != HAND_NO_LEVEL) {
        float lv = g_hand_stroke.grinder_level;
        if (h[k] > lv && h[k] + amount <= lv) set_cell(k, lv, code, &r);
      } else {
        set_cell(k, h[k] + amount, code, &r);
        if (kind == HAND_GRIND) g_hand_stroke.grinder_level = h[k];
      }
      cut_reproject_node(a, b, (int64_t)k, h[k]);
    }
  }
  return r;
}
