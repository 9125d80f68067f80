// comparison.cpp - difference marking against the base model, widening, distance measuring.
#include "work/comparison.h"

#include <cmath>
#include <cstring>

#include "work/dmf.h"
#include "work/edit_result.h"
#include "work/offset.h"

// Compares the heights of g_work with those of a base model on the same grid, cell by cell, to
// mark cells and to measure at one picked cell. Marking reads g_difference, sets the shared mark
// pen, changes attribute bytes and fills a mask that can then serve as the sources for widening.
// Widening takes its sources into a scratch array before it paints. Measuring needs g_pick_ix and
// g_pick_iy set beforehand and runs one search over base rows, whether they come from memory or
// from an open file.
DifferenceSettings g_difference = {1, 0.01, 0, 0, 1, 1, 0.0};
uint8_t g_mark_pen_bits;
int32_t g_mark_pen_code;
int32_t g_pick_ix = -1, g_pick_iy = -1;

// A pen outside 0 to 7 gets no bits, so marking with it just clears the pen field.
void work_set_mark_pen(int pen) {
  g_mark_pen_bits = pen >= 0 && pen < 8 ? WORK_PEN_BITS[pen] : 0;
  g_mark_pen_code = pen < 8 ? pen : pen + 24;
}

void work_mark_cell(CellAttr* attr) {
  if (g_difference.use_pen) *attr = (CellAttr)((*attr & CELL_PEN_CLEAR) | g_mark_pen_bits);
  else *attr |= CELL_PAINTED;
  // The measuring functions take a shortcut while the state is WORK_UNIFORM, so a mark also ends
  // that shortcut.
  g_work.paint_state = PAINT_MIXED;
  g_work.state = WORK_MODIFIED;
}

void work_unmark_cell(CellAttr* attr) {
  if (g_difference.use_pen) {
    // Only the pen last set by work_set_mark_pen is removed; a cell that carries another pen keeps
    // it.
    if (((*attr & CELL_PEN_MASK) >> 1) == g_mark_pen_code) *attr &= CELL_PEN_CLEAR;
  } else {
    *attr &= (CellAttr)~CELL_PAINTED;
  }
}

static int work_comparison_ready(void) {
  const WorkModel* w = &g_work;
  return w->allocated && w->heights && w->attrs && w->base_heights &&
         w->base_cell_count == w->cell_count && w->cell_count > 0;
}

// Marks cell i when differs, else unmarks it when the setting says so.
static void work_mark_or_unmark(uint32_t i, int differs, int32_t* mask) {
  if (differs) {
    work_mark_cell(&g_work.attrs[i]);
    mask[i] = 1;
  } else if (g_difference.unmark_same) {
    work_unmark_cell(&g_work.attrs[i]);
  }
}

WorkEditResult work_mark_base_differences(int32_t* mask) {
  WorkModel* w = &g_work;
  if (!work_comparison_ready() || !mask) return WORK_EDIT_NO_MODEL;
  const DifferenceSettings* d = &g_difference;
  memset(mask, 0, 4 * (size_t)w->cell_count);
  work_set_mark_pen(d->pen);
  if (!d->along_normal) {
    for (uint32_t i = 0; i < w->cell_count; i++) {
      double b = w->base_heights[i], h = w->heights[i];
      // A cell without base data is neither marked nor unmarked, and its mask entry stays 0.
      if (b == NO_HEIGHT) continue;
      // The margin itself still counts as equal: with base 10 and margin 0.01, a work height of
      // 10.02 is marked for area 1 and 10.005 is not.
      work_mark_or_unmark(i, d->area == 1 ? b < h - d->margin : b > h + d->margin, mask);
    }
    return WORK_EDIT_OK;
  }
  // The offset is applied to a scratch copy, so base_heights stays intact for later comparisons
  // and measurements.
  float* copy = (float*)work_alloc_scratch(4 * (uint64_t)w->cell_count);
  if (!copy) return WORK_EDIT_NO_MEMORY;
  memcpy(copy, w->base_heights, 4 * (size_t)w->cell_count);
  // The margin goes into the offset, up for area 1 and down otherwise, so the loop below compares
  // without it.
  WorkEditResult rc = work_offset_copy(copy, d->area == 1 ? d->margin : -d->margin);
  if (rc == WORK_EDIT_OK) {
    for (uint32_t i = 0; i < w->cell_count; i++) {
      float v = copy[i], h = w->heights[i];
      if (v == (float)NO_HEIGHT) continue;
      work_mark_or_unmark(i, d->area == 1 ? v < h : v > h, mask);
    }
  }
  work_free_scratch(copy);
  return rc;
}

// ---- widening ----

static int work_pen_code_of(CellAttr a) { return (a >> 1) & 7; }

// Marks every cell within d of a source cell (src[i] != 0); sources stay those of the start.
static void work_paint_near(int pen, double d, const uint8_t* src) {
  WorkModel* w = &g_work;
  if (pen != PAINT_PEN) work_set_mark_pen(pen);
  // Truncating loses no cell, since a column or row beyond d / pitch is already farther away than
  // d. With pitch 0.5 and d 1.2, r is 2.
  int32_t r = (int32_t)std::trunc(d / w->pitch);
  if (r < 1) r = 1;
  double p2 = w->pitch * w->pitch, d2 = d * d;
  for (int32_t y = 0; y < w->ny; y++)
    for (int32_t x = 0; x < w->nx; x++) {
      uint32_t si = (uint32_t)y * (uint32_t)w->nx + (uint32_t)x;
      if (!src[si]) continue;
      double hs = w->heights[si];
      for (int32_t i = y - r < 0 ? 0 : y - r; i <= y + r && i < w->ny; i++)
        for (int32_t j = x - r < 0 ? 0 : x - r; j <= x + r && j < w->nx; j++) {
          // The squared distance in the plane. With pitch 0.5, a cell two columns away gives 1.0,
          // so for d = 1.2 (d2 = 1.44) its height may differ by up to about 0.66.
          double h2 = ((double)(j - x) * (j - x) + (double)(i - y) * (i - y)) * p2;
          uint32_t c = (uint32_t)i * (uint32_t)w->nx + (uint32_t)j;
          double dz = w->heights[c] - hs;
          if (h2 > d2 || h2 + dz * dz > d2) continue;
          // Only the pen field changes: the cut direction and pens 8 to 15 of other cells stay.
          if (pen == PAINT_PEN) w->attrs[c] |= CELL_PAINTED;
          else w->attrs[c] = (CellAttr)((w->attrs[c] & CELL_PEN_CLEAR) | g_mark_pen_bits);
        }
    }
}

WorkEditResult work_paint_near_mask(int pen, double d, const int32_t* mask) {
  WorkModel* w = &g_work;
  if (!w->allocated || !w->heights || !w->attrs || !mask) return WORK_EDIT_NO_MODEL;
  uint8_t* src = (uint8_t*)work_alloc_scratch(w->cell_count);
  if (!src) return WORK_EDIT_NO_MEMORY;
  for (uint32_t i = 0; i < w->cell_count; i++) src[i] = mask[i] != 0;
  work_paint_near(pen, d, src);
  work_free_scratch(src);
  return WORK_EDIT_OK;
}

WorkEditResult work_paint_near_marked(int pen, double d) {
  WorkModel* w = &g_work;
  if (!w->allocated || !w->heights || !w->attrs) return WORK_EDIT_NO_MODEL;
  uint8_t* src = (uint8_t*)work_alloc_scratch(w->cell_count);
  if (!src) return WORK_EDIT_NO_MEMORY;
  // The sources are fixed before painting; testing the live attributes instead would turn freshly
  // painted cells into sources and let the mark creep on from cell to cell.
  for (uint32_t i = 0; i < w->cell_count; i++) {
    CellAttr a = w->attrs[i];
    src[i] = pen == PAINT_PEN ? (a & CELL_PAINTED) != 0 : work_pen_code_of(a) == pen;
  }
  work_paint_near(pen, d, src);
  work_free_scratch(src);
  return WORK_EDIT_OK;
}

// ---- measuring ----

// Base heights of window rows, from memory or read from the file on demand.
struct BaseRows {
  const float* grid;  // the whole base grid, or null: read rows from the open file
  float* row;         // one row read from the file
  int32_t loaded;     // the row in `row`, -1 none
  int ok;
};

// Returns row iy of the base, or null when the file read fails. In file mode there is one buffer,
// so a returned pointer holds its row only until another row is requested.
static const float* work_base_row(BaseRows* b, int32_t iy) {
  const WorkModel* w = &g_work;
  if (b->grid) return b->grid + (size_t)iy * (size_t)w->nx;
  if (b->loaded != iy) {
    if (work_read_dmf_rows(iy, 1, b->row) != 1) {
      b->ok = 0;
      return nullptr;
    }
    b->loaded = iy;
  }
  return b->row;
}

static void work_set_point(double* p, int32_t ix, int32_t iy, double z) {
  p[0] = ix * g_work.pitch;
  p[1] = iy * g_work.pitch;
  p[2] = z;
}

// Steps 3 to 6 of the measurement, with base height b at the picked cell.
static MeasureResult work_measure_from(BaseRows* rows, double b, double* dz, double* dist, double* P, double* Q) {
  // The search starts from the vertical distance at the picked cell and replaces it only by
  // something strictly nearer. The picked cell must lie inside the grid, which the callers check.
  const WorkModel* w = &g_work;
  int32_t ix = g_pick_ix, iy = g_pick_iy;
  double h = w->heights[(size_t)iy * (size_t)w->nx + ix];
  work_set_point(P, ix, iy, b);
  work_set_point(Q, ix, iy, b);
  *dz = h - b;
  double a = std::fabs(*dz);
  // Up to one pitch the vertical difference itself is the distance, and below 0.000001 both
  // results become exactly 0.
  if (a <= w->pitch) {
    if (a >= 0.000001) *dist = *dz;
    else *dz = *dist = 0.0;
    return MEASURE_DONE;
  }
  *dist = a;
  // A base point farther away in the plane than a cannot beat the vertical distance, so this
  // window is enough.
  int32_t r = (int32_t)std::ceil(a / w->pitch);
  for (int32_t i = iy - r < 0 ? 0 : iy - r; i <= iy + r && i < w->ny; i++) {
    const float* row = work_base_row(rows, i);
    if (!row) return (MeasureResult)(MEASURE_FILE_MISMATCH + DMF_CANNOT_OPEN);
    for (int32_t j = ix - r < 0 ? 0 : ix - r; j <= ix + r && j < w->nx; j++) {
      double hb = row[j], plane = ((double)(i - iy) * (i - iy) + (double)(j - ix) * (j - ix)) * w->cell_area;
      double c;
      double z;
      // If the base node lies on the same side of h as at the picked cell, the distance runs to
      // the node itself. Otherwise the base reaches past h there, and the distance is taken
      // horizontally at height h. With pitch 1, h = 10 and b = 7, a node one cell away at 8 gives
      // sqrt(4 + 1) = 2.24, while one two cells away at 12 gives 2 and wins.
      if ((hb <= h && *dz >= 0.0) || (hb > h && *dz < 0.0)) {
        c = std::sqrt((h - hb) * (h - hb) + plane);
        z = hb;
      } else {
        c = std::sqrt(plane);
        z = h;
      }
      if (c < *dist) {
        *dist = (float)c;
        work_set_point(Q, j, i, z);
      }
    }
  }
  // The search works with positive distances; the sign of dz is put back last, negative where the
  // work lies below the base.
  if (*dz < 0.0) *dist = -*dist;
  return MEASURE_DONE;
}

static int work_pick_inside(void) {
  const WorkModel* w = &g_work;
  return w->heights && g_pick_ix >= 0 && g_pick_iy >= 0 && g_pick_ix < w->nx && g_pick_iy < w->ny;
}

// On a failure code dist, P and Q may be left unwritten, so the result must be checked before they
// are used.
MeasureResult work_measure_base_distance(double* dz, double* dist, double* P, double* Q) {
  const WorkModel* w = &g_work;
  *dz = 0.0;
  if (!work_pick_inside()) return MEASURE_NO_CELL;
  if (!w->base_heights || w->base_cell_count != w->cell_count) return MEASURE_NO_BASE_DATA;
  size_t i = (size_t)g_pick_iy * (size_t)w->nx + g_pick_ix;
  double b = w->base_heights[i];
  if (b == NO_HEIGHT) return MEASURE_NO_BASE_DATA;
  // For a uniform work the vertical difference is taken as the distance, without a search.
  if (w->state == WORK_UNIFORM) {
    *dz = *dist = w->heights[i] - b;
    work_set_point(P, g_pick_ix, g_pick_iy, b);
    work_set_point(Q, g_pick_ix, g_pick_iy, b);
    return MEASURE_DONE;
  }
  BaseRows rows = {w->base_heights, nullptr, -1, 1};
  return work_measure_from(&rows, b, dz, dist, P, Q);
}

MeasureResult work_measure_base_distance_at_pick(const char* base_file, double* dz, double* dist, double* P,
                                       double* Q) {
  const WorkModel* w = &g_work;
  // A base model in memory takes precedence, and base_file is then not looked at.
  if (w->base_heights) return work_measure_base_distance(dz, dist, P, Q);
  *dz = 0.0;
  if (!work_pick_inside()) return MEASURE_NO_CELL;
  if (!base_file || !base_file[0]) return (MeasureResult)(MEASURE_FILE_MISMATCH + DMF_CANNOT_OPEN);
  DmfMatch m = work_check_dmf_compatible(base_file);
  if (m != DMF_MATCHES) return (MeasureResult)(MEASURE_FILE_MISMATCH + m);
  double x0, y0;
  int32_t nx, ny;
  // The size is checked again on the opened file because the row buffer and the search's column
  // indexes rely on nx being the work's.
  if (work_open_dmf(base_file) != 1 || work_read_dmf_grid_header(&x0, &y0, &nx, &ny) != 1 ||
      nx != w->nx || ny != w->ny) {
    work_close_dmf();
    return (MeasureResult)(MEASURE_FILE_MISMATCH + DMF_CANNOT_OPEN);
  }
  float* row = (float*)work_alloc_scratch(4 * (uint64_t)nx);
  if (!row) {
    work_close_dmf();
    // A lack of memory is reported with the same code as a file that cannot be opened.
    return (MeasureResult)(MEASURE_FILE_MISMATCH + DMF_CANNOT_OPEN);
  }
  BaseRows rows = {nullptr, row, -1, 1};
  MeasureResult rc = MEASURE_DONE;
  const float* pick_row = work_base_row(&rows, g_pick_iy);
  if (!pick_row) {
    rc = (MeasureResult)(MEASURE_FILE_MISMATCH + DMF_CANNOT_OPEN);
  } else {
    // The height is copied out here because the search reads other rows into the same buffer.
    double b = pick_row[g_pick_ix];
    if (w->state == WORK_UNIFORM) {
      size_t i = (size_t)g_pick_iy * (size_t)w->nx + g_pick_ix;
      *dz = *dist = w->heights[i] - b;
      work_set_point(P, g_pick_ix, g_pick_iy, b);
      work_set_point(Q, g_pick_ix, g_pick_iy, b);
    } else {
      rc = work_measure_from(&rows, b, dz, dist, P, Q);
    }
  }
  work_free_scratch(row);
  // The file has to stay open until here, as the search fetches its rows on demand.
  work_close_dmf();
  return rc;
}
