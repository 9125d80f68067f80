// hand_strokes.cpp - the stroke steps of the welding, grinder and paper mouse tools.
//
// Holding still over one cell does nothing; leaving the work lifts the pen, so the next point
// starts a new stroke in the traced-path output. Only the grinder fills the cells between two
// mouse positions (a fast hand leaves gaps with the other tools). The stroke record is written
// at its count only while the count is below its size.
#include "view/hand_strokes.h"

#include <math.h>

#include "cutting/hand_strokes.h"
#include "nc/interpreter.h"
#include "shell/sounds.h"
#include "view/info_panel.h"
#include "view/measure.h"
#include "view/picking.h"
#include "view/view.h"
#include "view/view_state.h"
#include "work/work_model.h"

static void record_at_count(int32_t i, int32_t j, float z) {
  StrokeRecord* s = &g_strokes;
  if (s->count >= VIEW_STROKE_MAX) return;
  const WorkModel* w = &g_work;
  const double* wo = g_nc_modal.work_offset;
  double p[3] = {w->origin_x - wo[0] + i * w->pitch, w->origin_y - wo[1] + j * w->pitch, (double)z - wo[2]};
  for (int k = 0; k < 3; k++) {
    s->points[s->count][k] = (float)p[k];
    g_view_measure.traced[k] = p[k];
  }
  s->pen[s->count] = 1;
}

// The path from (si, sj) to (ci, cj): n = the distance in cells rounded, at least 1; cell s of
// it is the start plus s/n of the way (+0.1, truncated), the end itself for s = n.
struct CellPath {
  int32_t si, sj, ci, cj, n;
  float di, dj;
};

static CellPath cell_path(int32_t si, int32_t sj, int32_t ci, int32_t cj) {
  CellPath p = {si, sj, ci, cj, 1, (float)(ci - si), (float)(cj - sj)};
  p.n = (int32_t)(0.5f + sqrtf(p.di * p.di + p.dj * p.dj));
  if (p.n < 1) p.n = 1;
  return p;
}

static void path_cell(const CellPath* p, int32_t step, int32_t* i, int32_t* j) {
  if (step >= p->n) {
    *i = p->ci, *j = p->cj;
    return;
  }
  *i = (int32_t)(p->si + p->di * step / p->n + 0.1f);
  *j = (int32_t)(p->sj + p->dj * step / p->n + 0.1f);
}

// A stroke step that visited cells ends at (i, j): the record's count grows (or the full record
// starts again).
static void end_step(int drawing, int32_t i, int32_t j) {
  StrokeRecord* s = &g_strokes;
  if (s->count >= VIEW_STROKE_MAX) {
    view_reset_strokes();
    return;
  }
  s->count++;
  s->last_cell[0] = i, s->last_cell[1] = j;
  if (drawing) view_show_trace_panes();
}

// The first applied point of a call: welding and paper sound once, the grinder loops.
static void play_stroke_sound(int kind) {
  if (!g_view_options.sound) return;
  if (kind == HAND_WELD) app_play_sound(SOUND_WELDING, SOUND_ONCE);
  else if (kind == HAND_PAPER) app_play_sound(SOUND_PAPER, SOUND_ONCE);
  else if (kind == HAND_GRIND) app_play_sound(SOUND_GRINDER2, SOUND_LOOP);
}

int cut_hand_stroke(void* window, int kind, float amount, float width, int pen, int32_t x, int32_t y) {
  WorkModel* w = &g_work;
  StrokeRecord* s = &g_strokes;
  if (w->state == WORK_NONE || amount == 0.0f) return 0;
  int32_t ci, cj;
  view_pick_cell_under_cursor(x, y, &ci, &cj);
  if (ci < 0) {
    if (s->count > 0) s->pen[s->count - 1] = 0;
    return 0;
  }
  if (s->count > 0 && ci == s->last_cell[0] && cj == s->last_cell[1]) return 0;
  int32_t si = ci, sj = cj;
  if (kind == HAND_GRIND && s->count > 0 && s->pen[s->count - 1] == 1 && s->last_cell[0] >= 0)
    si = s->last_cell[0], sj = s->last_cell[1];
  CellPath path = cell_path(si, sj, ci, cj);
  int drawing = view_begin_draw(window);
  int applied = 0, visited = 0;
  int32_t li = ci, lj = cj;
  float top = (float)w->top_z, highest = top;
  for (int32_t step = 1; step <= path.n; step++) {
    int32_t i, j;
    path_cell(&path, step, &i, &j);
    float before = w->heights[(size_t)j * w->nx + i];
    HandApplyResult r = cut_hand_apply(kind, amount, width, i, j, pen);
    if (!r.applied) continue;
    if (applied == 0) play_stroke_sound(kind);
    float z = kind == HAND_GRIND && r.point_z != before ? r.point_z : amount + before;
    record_at_count(i, j, z);
    applied++;
    visited = 1;
    li = i, lj = j;
    if (r.changed && r.highest > highest) highest = r.highest;
    if (drawing) view_redraw_changed_region(0);
  }
  // Welding may raise the work above its top: the top follows the highest changed cell.
  if (amount > 0.0f && highest > top) {
    w->top_z = highest;
    if (drawing) view_show_work_extent_panes();
  }
  if (visited) end_step(drawing, li, lj);
  if (drawing) view_end_draw(window);
  return applied;
}

int view_trace_stroke(void* window, int paint, float width, int start, int32_t x, int32_t y) {
  WorkModel* w = &g_work;
  StrokeRecord* s = &g_strokes;
  if (!view_model_exists() || width == 0.0f) return 0;
  int32_t ci, cj;
  view_pick_cell_under_cursor(x, y, &ci, &cj);
  if (ci < 0) {
    if (s->count > 0) s->pen[s->count - 1] = 0;
    return 0;
  }
  int32_t r = (int32_t)(width * 0.5 / w->pitch);
  if (!paint && start) {
    if (g_view_options.sound) app_play_sound(SOUND_HERA1, SOUND_ONCE);
    s->last_cell[0] = ci, s->last_cell[1] = cj;
    return 0;
  }
  int pen_down = s->count > 0 && s->pen[s->count - 1] == 1 && s->last_cell[0] >= 0;
  int32_t pi = pen_down || !paint ? s->last_cell[0] : ci, pj = pen_down || !paint ? s->last_cell[1] : cj;
  if (pi < 0) pi = ci, pj = cj;
  record_at_count(ci, cj, w->heights[(size_t)cj * w->nx + ci]);
  CellPath path = cell_path(pi, pj, ci, cj);
  // The spatula scrapes only while the pointer moves up or sideways on the screen.
  int scrape = paint || y <= g_view_drag_state.previous[1];
  int drawing = view_begin_draw(window);
  int changed = 0;
  int32_t li = ci, lj = cj;
  if (scrape && g_view_options.sound) app_play_sound(paint ? SOUND_HAKE : SOUND_HERA2, SOUND_LOOP);
  for (int32_t step = 1; step <= path.n; step++) {
    int32_t i, j;
    path_cell(&path, step, &i, &j);
    li = i, lj = j;
    if (!scrape) continue;
    cut_hand_paint(paint, r, i, j);
    changed = 1;
    if (drawing) view_redraw_changed_region(0);
  }
  end_step(drawing, li, lj);
  if (drawing) view_end_draw(window);
  return changed;
}
